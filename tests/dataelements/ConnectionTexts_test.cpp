// Document-model workspace connections in catalog paths, over data GDAL
// writes: "CIMWKSP=" names its workspace when the data type accepts it
// (unlike "CIMDATA="), a remote workspace name without a path becomes a
// "CIMWKSP=" path, and no path built from a connection text keeps its
// password, token or encrypted password while it still opens what it names.
#include "dataelements/ConnectionTexts.h"
#include "dataelements/DEUtilitiesFixture.h"
#include "support/DataFixtures.h"

#include "com/PlatformObject.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "docmodel/DataConnection.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "storefound/INames.h"
#include "storefound/WorkspaceVersioning.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

std::wstring Escaped(std::wstring_view text)
{
    std::wstring out;
    for (wchar_t c : text)
        out += c == L'&' ? L"&amp;" : c == L'<' ? L"&lt;" : c == L'>' ? L"&gt;" : std::wstring(1, c);
    return out;
}

std::wstring WorkspaceText(const std::wstring& connection, LONG kind)
{
    return L"CIMWKSP=<WorkspaceConnection><WorkspaceConnectionString>" + Escaped(connection) +
           L"</WorkspaceConnectionString><WorkspaceFactory>" + std::to_wstring(kind) +
           L"</WorkspaceFactory></WorkspaceConnection>";
}

// Whether a text holds any of the secrets the tests put in connections.
bool HoldsSecret(std::wstring_view text)
{
    const std::wstring folded = FoldedText(text);
    for (const wchar_t* secret : {L"password", L"token", L"s3cret", L"t0ken", L"3ncrypted"})
        if (folded.find(secret) != std::wstring::npos)
            return true;
    return false;
}

constexpr const wchar_t* kSecrets[] = {L"PASSWORD=s3cret", L"token=t0ken", L" Encrypted_Password = 3ncrypted"};

// A remote database workspace name without a path or address, whose data
// connection is a standard one of a connection text and factory code.
class RemoteWorkspaceName final
    : public platform::PlatformObject<IWorkspaceName, IName, IStandardDataConnection, ICIMDataConnection> {
public:
    RemoteWorkspaceName(std::wstring text, LONG code) : text_(std::move(text)), code_(code) {}
    HRESULT get_PathName(BSTR* path) override { return BString(L"").copy_to(path); }
    HRESULT put_PathName(BSTR) override { return E_NOTIMPL; }
    HRESULT put_WorkspaceFactoryProgID(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR* kind) override { return BString(L"").copy_to(kind); }
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override
    {
        *factory = nullptr;
        return S_FALSE;
    }
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        return OxCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_ALL, IPropertySet::iid,
                                reinterpret_cast<void**>(properties));
    }
    HRESULT get_Type(LONG* type) override
    {
        *type = 2;
        return S_OK;
    }
    HRESULT get_WorkspaceFactoryProgID(BSTR* progId) override { return BString(L"").copy_to(progId); }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(L"").copy_to(text); }
    HRESULT Open(IUnknown**) override { return E_NOTIMPL; }
    // IStandardDataConnection
    HRESULT get_WorkspaceConnectionString(BSTR* text) override { return BString(text_).copy_to(text); }
    HRESULT get_WorkspaceFactory(LONG* code) override
    {
        *code = code_;
        return S_OK;
    }
    // ICIMDataConnection
    HRESULT get_WorkspacePath(BSTR* path) override { return BString(L"").copy_to(path); }
    HRESULT get_Dataset(BSTR* name) override { return BString(L"").copy_to(name); }

private:
    ~RemoteWorkspaceName() override = default;
    std::wstring text_;
    LONG code_;
};

class ConnectionTextsTest : public DEUtilitiesTest {
protected:
    ConnectionTextsTest()
    {
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        impl_ = Fresh();
    }
    ~ConnectionTextsTest() override { StorefoundUnregisterClasses(); }
    DEUtilities* object() const { return Object(impl_.get()); }

    static ComPtr<IGPDataType> TypeOf(const CLSID& clsid)
    {
        ComPtr<IGPDataType> type;
        EXPECT_EQ(S_OK, OxCreateInstance(clsid, type));
        return type;
    }
    std::wstring PathOfRemote(const std::wstring& text, LONG code)
    {
        const auto name = ComPtr<IWorkspaceName>::attach(new RemoteWorkspaceName(text, code));
        BString path;
        EXPECT_EQ(S_OK, impl_->GetCatalogPathFromName(name.get(), path.put()));
        return path.str();
    }

    ComPtr<IDEUtilitiesImpl> impl_;
};

TEST(WithoutSecretsTest, DropsTheSecretPairsInAnyCase)
{
    const struct {
        const wchar_t* text;
        const wchar_t* kept;
    } cases[] = {
        {L"SERVER=db;USER=u;PASSWORD=p", L"SERVER=db;USER=u"},
        {L"password=p;SERVER=db", L"SERVER=db"},
        {L"SERVER=db;Token=abc;USER=u", L"SERVER=db;USER=u"},
        {L"SERVER=db; encrypted_password =x;", L"SERVER=db;"},
        {L"PASSWORD=a;TOKEN=b", L""},
        {L"PASSWORDS=kept;MY_TOKEN=kept", L"PASSWORDS=kept;MY_TOKEN=kept"},
        {L"/data/a.gpkg", L"/data/a.gpkg"},
        {L"", L""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.kept, WithoutSecrets(row.text)) << Utf8FromWide(row.text);
}

// "CIMWKSP=" names the GeoPackage's workspace; the data type decides, so a
// type that accepts nothing gets no name, while a "CIMDATA=" text names its
// dataset for that same type.
TEST_F(ConnectionTextsTest, AWorkspaceConnectionTextTakesTheTypeTest)
{
    const std::wstring path = WorkspaceText(L"DATABASE=" + CityGeoPackage(), 8);
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, object()->GetNameFromPath(BString(path).get(), nullptr, name.put()));
    const auto workspace = name.query<IWorkspaceName>();
    ASSERT_TRUE(workspace);
    BString text;
    workspace->get_PathName(text.put());
    EXPECT_EQ(CityGeoPackage(), text.str());

    name.reset();
    object()->GetNameFromPath(BString(path).get(), TypeOf(CLSID_DENoneType).get(), name.put());
    EXPECT_FALSE(name);
    EXPECT_TRUE(object()->lastNamePath().empty());

    const std::wstring data = L"CIMDATA=<DataConnection><WorkspacePath>" + Escaped(CityGeoPackage()) +
                              L"</WorkspacePath><Dataset>parcels</Dataset></DataConnection>";
    name.reset();
    EXPECT_EQ(S_OK, object()->GetNameFromPath(BString(data).get(), TypeOf(CLSID_DENoneType).get(), name.put()));
    EXPECT_TRUE(name.query<IDatasetName>());

    // Kinds and paths the connection cannot open name nothing.
    for (const std::wstring& refused : {WorkspaceText(L"DATABASE=" + CityGeoPackage(), 0),
                                        WorkspaceText(L"DATABASE=https://h.test/a.gpkg", 8),
                                        std::wstring(L"CIMWKSP=<WorkspaceConnection")}) {
        name.reset();
        object()->GetNameFromPath(BString(refused).get(), nullptr, name.put());
        EXPECT_FALSE(name) << Utf8FromWide(refused);
    }
}

// Each secret of the connection text is gone from the recorded path, and
// that path names the same workspace again.
TEST_F(ConnectionTextsTest, TheRecordedPathHoldsNoSecretAndStillOpens)
{
    for (const wchar_t* secret : kSecrets) {
        const std::wstring path = WorkspaceText(L"DATABASE=" + CityGeoPackage() + L";" + secret, 8);
        SCOPED_TRACE(Utf8FromWide(secret));
        ComPtr<IName> name;
        ASSERT_EQ(S_OK, object()->GetNameFromPath(BString(path).get(), nullptr, name.put()));
        const std::wstring recorded = object()->lastNamePath();
        EXPECT_FALSE(HoldsSecret(recorded)) << Utf8FromWide(recorded);
        ASSERT_EQ(0u, recorded.find(L"CIMWKSP="));

        // The element made of the path shows the same secret-free path.
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, impl_.query<IDEUtilities>()->MakeDataElement(BString(path).get(), nullptr, nullptr,
                                                                     element.put()));
        BString shown;
        element->get_CatalogPath(shown.put());
        EXPECT_FALSE(HoldsSecret(shown.view())) << Utf8FromWide(shown.view());

        ComPtr<IName> again;
        ASSERT_EQ(S_OK, object()->GetNameFromPath(BString(recorded).get(), nullptr, again.put()));
        BString first, second;
        name.query<IWorkspaceName>()->get_PathName(first.put());
        again.query<IWorkspaceName>()->get_PathName(second.put());
        EXPECT_EQ(first.str(), second.str());
    }

    // The elements of such a path lie in the GeoPackage.
    ComPtr<IArray> elements;
    ASSERT_EQ(S_OK, impl_.query<IDEUtilities>()->GetDataElementFromPathEx(
                        BString(WorkspaceText(L"DATABASE=" + CityGeoPackage() + L";PASSWORD=s3cret", 8)).get(),
                        nullptr, elements.put()));
    ASSERT_TRUE(elements);
    LONG count = 0;
    elements->get_Count(&count);
    ASSERT_EQ(1, count);
    ComPtr<IUnknown> item;
    elements->get_Element(0, item.put());
    BString catalogPath;
    item.query<IDataElement>()->get_CatalogPath(catalogPath.put());
    EXPECT_EQ(CityGeoPackage(), catalogPath.str());
}

// A remote workspace name without a path or address is known by the
// "CIMWKSP=" text of its connection, without the connection's secrets; a
// local one's text names its workspace again.
TEST_F(ConnectionTextsTest, ARemoteWorkspaceNameBecomesAWorkspaceConnectionPath)
{
    const std::wstring remote = PathOfRemote(L"SERVER=db;PASSWORD=s3cret;USER=u;token=t0ken", 13);
    EXPECT_EQ(L"CIMWKSP=<WorkspaceConnection", remote.substr(0, 28));
    EXPECT_NE(std::wstring::npos, remote.find(L"<WorkspaceConnectionString>SERVER=db;USER=u</"));
    EXPECT_NE(std::wstring::npos, remote.find(L"<WorkspaceFactory>13</"));
    EXPECT_FALSE(HoldsSecret(remote));

    for (const wchar_t* secret : kSecrets) {
        const std::wstring local = PathOfRemote(L"DATABASE=" + CityGeoPackage() + L";" + secret, 8);
        SCOPED_TRACE(Utf8FromWide(local));
        EXPECT_FALSE(HoldsSecret(local));
        ComPtr<IName> name;
        ASSERT_EQ(S_OK, object()->GetNameFromPath(BString(local).get(), nullptr, name.put()));
        BString text;
        name.query<IWorkspaceName>()->get_PathName(text.put());
        EXPECT_EQ(CityGeoPackage(), text.str());
    }

    // A connection of an unknown kind still has its path, with the kind -1
    // left out.
    const std::wstring unknown = PathOfRemote(L"SERVER=db", 99);
    EXPECT_EQ(std::wstring::npos, unknown.find(L"WorkspaceFactory")) << Utf8FromWide(unknown);
}

} // namespace
