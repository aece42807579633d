// The one name of a catalog path on data GDAL writes: relative paths against
// the fallback workspaces in their order, the path recorded for the name with
// a shapefile's extension, knowledge graph addresses that end the search,
// and the small value checks beside it.
#include "dataelements/DEUtilitiesFixture.h"
#include "support/DataFixtures.h"
#include "support/GeoTiff.h"

#include "cloudlink/ServerConnections.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/ServiceElements.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// The fixture's files set up each search result: a.csv lies in both folders, b.csv only in
// "fallback", and c.csv in neither. Each test gets its own folder and its own utilities object, so
// a path recorded by one test is not seen by another.
class PathNameTest : public DEUtilitiesTest {
protected:
    PathNameTest()
    {
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        impl_ = Fresh();
        fs::create_directories(folder_.path() / "current");
        fs::create_directories(folder_.path() / "fallback");
        std::ofstream(folder_.path() / "current" / "a.csv") << "id,name\n1,a\n";
        std::ofstream(folder_.path() / "fallback" / "a.csv") << "id,name\n1,a\n";
        std::ofstream(folder_.path() / "fallback" / "b.csv") << "id,name\n1,a\n";
    }
    // The body runs before the members are destroyed, so impl_ is still alive when the classes are
    // unregistered.
    ~PathNameTest() override { StorefoundUnregisterClasses(); }

    std::wstring In(const char* name) const { return (folder_.path() / name).wstring(); }
    // Gives the class behind the interface, because the tests call methods such as GetNameFromPath
    // and lastNamePath on it directly.
    DEUtilities* object() const { return Object(impl_.get()); }

    // The status, whether a name came, and the path recorded for it.
    struct Answer {
        HRESULT status;
        bool named;
        std::wstring recorded;
    };
    // Reads the recorded path from the same object straight after the call, so it belongs to this
    // call and not to an earlier one. The name itself is released on return; a test that needs it
    // calls GetNameFromPath directly.
    Answer NameOf(const std::wstring& path)
    {
        ComPtr<IName> name;
        const HRESULT status = object()->GetNameFromPath(BString(path).get(), nullptr, name.put());
        return {status, static_cast<bool>(name), object()->lastNamePath()};
    }

    // Declared before impl_, so the folder is destroyed after the object that worked on its files.
    ScopedFolder folder_;
    ComPtr<IDEUtilitiesImpl> impl_;
};

TEST_F(PathNameTest, RelativePathsTryTheFallbackWorkspacesInTheirOrder)
{
    impl_->put_FallbackWorkspaceA(BString(In("current")).get());
    impl_->put_FallbackWorkspaceB(BString(In("fallback")).get());
    struct Row {
        std::wstring path;
        bool named;
        std::wstring recorded;
    };
    // A relative path is recorded as it was given, without the workspace that held it. The c.csv
    // row follows two hits on the same object, so its empty record also shows that a miss does not
    // leave "b.csv" behind.
    const Row rows[] = {
        {L"a.csv", true, L"a.csv"},
        {L"b.csv", true, L"b.csv"},
        {L"c.csv", false, L""},
        {In("current/a.csv"), true, In("current/a.csv")},
    };
    for (const Row& row : rows) {
        const Answer answer = NameOf(row.path);
        // A path that is not found is still a success code, so the status cannot tell a hit from a
        // miss; only the name can.
        EXPECT_TRUE(SUCCEEDED(answer.status)) << std::string(row.path.begin(), row.path.end());
        EXPECT_EQ(row.named, answer.named) << std::string(row.path.begin(), row.path.end());
        EXPECT_EQ(row.recorded, answer.recorded) << std::string(row.path.begin(), row.path.end());
    }
    // The first fallback's table wins over the second's.
    ComPtr<IName> name;
    // The recorded path is just "a.csv" whichever folder was used, so the catalog path has to be
    // read back from the name to see which one answered.
    ASSERT_EQ(S_OK, object()->GetNameFromPath(BString(L"a.csv").get(), nullptr, name.put()));
    BString path;
    ASSERT_EQ(S_OK, impl_->GetCatalogPathFromName(name.get(), path.put()));
    EXPECT_NE(std::wstring::npos, path.str().find(L"current")) << std::string(path.view().begin(), path.view().end());
}

TEST_F(PathNameTest, AShapefileFoundThroughItsFolderIsRecordedWithItsExtension)
{
    // The path has no extension: ".../wells" is given and ".../wells.shp" is recorded, unlike the
    // CSV rows above, where the record equals the input.
    const Answer answer = NameOf(Samples().shapeFolder + L"/wells");
    EXPECT_EQ(S_OK, answer.status);
    EXPECT_TRUE(answer.named);
    EXPECT_EQ(Samples().shapeFolder + L"/wells.shp", answer.recorded);
}

TEST_F(PathNameTest, KnowledgeGraphAddressesEndTheSearchAndEmptyPathsAreRefused)
{
    // A failure code here, where the missing c.csv gave a success code without a name: a caller
    // can tell an address that is refused from a table that is not there.
    const Answer graph = NameOf(L"https://h/server/rest/services/Hosted/g/KnowledgeGraphServer");
    EXPECT_TRUE(FAILED(graph.status));
    EXPECT_FALSE(graph.named);
    const Answer empty = NameOf(L"");
    EXPECT_EQ(S_FALSE, empty.status);
    EXPECT_FALSE(empty.named);
    // The path names an existing folder, so only the null result pointer can cause this answer.
    EXPECT_EQ(E_POINTER, object()->GetNameFromPath(BString(In("current")).get(), nullptr, nullptr));
}

TEST_F(PathNameTest, ValueChecksReadTheirValuesAndHandOutNothing)
{
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFile, element));
    element->put_CatalogPath(BString(In("current/a.csv")).get());
    const auto value = element.query<IGPValue>();
    EXPECT_EQ(S_OK, object()->CheckDataElementPair(value.get(), value.get()));
    EXPECT_EQ(E_POINTER, object()->CheckDataElementPair(value.get(), nullptr));

    // The trailing underscore matters: a local called "object" would hide the fixture's object(),
    // which the next line calls.
    ComPtr<IUnknown> object_;
    EXPECT_EQ(S_OK, object()->GetDataElementOfGPValue(element.get(), object_.put()));
    EXPECT_FALSE(object_);
    // A null value is a quiet S_FALSE, while a null place for the result is E_POINTER.
    EXPECT_EQ(S_FALSE, object()->GetDataElementOfGPValue(nullptr, object_.put()));
    EXPECT_EQ(E_POINTER, object()->GetDataElementOfGPValue(element.get(), nullptr));

    // An element with a full name gives that name; one without a parent
    // none.
    ComPtr<IName> name;
    // The element has a catalog path to an existing file but no full name yet, and the path alone
    // is not enough for a name.
    EXPECT_EQ(E_FAIL, object()->GetNameOfDataElement(element.get(), name.put()));
    ComPtr<IFileName> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileName, file));
    element.query<IDataElementImpl>()->putref_FullName(file.query<IName>().get());
    EXPECT_EQ(S_OK, object()->GetNameOfDataElement(element.get(), name.put()));
    // The name handed out is the very object that was put in, not a copy of it.
    EXPECT_TRUE(IsSameObject(name.get(), file.get()));
    // The full name was set before this line, yet after the new catalog path the same element
    // answers S_FALSE instead of S_OK.
    element->put_CatalogPath(BString(L"C:\\c\\prod.dbconn\\t").get());
    EXPECT_EQ(S_FALSE, object()->GetNameOfDataElement(element.get(), name.put()));
}

} // namespace

namespace {

// A service element names the service on its address's server: an image
// service keeps its whole address, any other service the server's; an
// address that is no service's names nothing.
TEST_F(PathNameTest, AServiceElementNamesItsServiceOnItsServer)
{
    // The last three texts are null in a failing row; the loop leaves such a row before it reads
    // them.
    struct Case {
        const CLSID* element;
        const wchar_t* address;
        HRESULT status;
        const wchar_t* name;
        const wchar_t* type;
        const wchar_t* url;
    };
    // In the first address the text after "rest/services/" is "Base/Roads/MapServer": the last
    // part is the type, and the rest, folder included, is the name. The last address has no such
    // section and fails.
    const Case cases[] = {
        {&CLSID_DEMapServer, L"https://h/s/rest/services/Base/Roads/MapServer", S_OK, L"Base/Roads", L"MapServer",
         L"https://h/s"},
        {&CLSID_DEImageServer, L"https://h/s/rest/services/Elev/ImageServer", S_OK, L"Elev", L"ImageServer",
         L"https://h/s/rest/services/Elev/ImageServer"},
        {&CLSID_DEMapServer, L"https://h/s/Roads", E_FAIL, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.address);
        ComPtr<IDEService> service;
        ASSERT_EQ(S_OK, OxCreateInstance(*c.element, service));
        ASSERT_EQ(S_OK, service->put_URL(BString(c.address).get()));
        const auto element = service.query<IDataElement>();
        ASSERT_TRUE(element);
        ComPtr<IName> name;
        ASSERT_EQ(c.status, object()->GetServerConnectionName(element.get(), name.put()));
        if (c.status != S_OK) {
            EXPECT_FALSE(name);
            continue;
        }
        const auto serverObject = name.query<IServerObjectName>();
        ASSERT_TRUE(serverObject);
        BString text;
        serverObject->get_Name(text.put());
        EXPECT_EQ(text.view(), c.name);
        serverObject->get_Type(text.put());
        EXPECT_EQ(text.view(), c.type);
        serverObject->get_URL(text.put());
        EXPECT_EQ(text.view(), c.url);

        // The connection holds the server's address in both good rows, even for the image service,
        // whose own URL stays whole.
        ComPtr<IRudServerConnectionName> connection;
        ASSERT_EQ(S_OK, serverObject->get_ServerConnectionName(connection.put()));
        ComPtr<IPropertySet> properties;
        ASSERT_EQ(S_OK, connection->get_ConnectionProperties(properties.put()));
        Variant url, type;
        ASSERT_EQ(S_OK, properties->GetProperty(BString(L"URL").get(), url.put()));
        EXPECT_EQ(std::wstring_view(url.get().bstrVal), L"https://h/s");
        ASSERT_EQ(S_OK, properties->GetProperty(BString(L"CONNECTIONTYPE").get(), type.put()));
        // The number is stored as a long, so the variant's type is checked along with its value.
        EXPECT_EQ(type.get().vt, VT_I4);
        EXPECT_EQ(type.get().lVal, 2);
    }
}

} // namespace

namespace {

// Works through the text once, one character at a time, so the "&" of an inserted entity is not
// escaped again: "a&b" becomes "a&amp;b". The workspace paths need this because they are placed
// inside XML text.
std::wstring Escaped(const std::wstring& text)
{
    std::wstring out;
    for (const wchar_t c : text)
        out += c == L'&' ? std::wstring(L"&amp;") : c == L'<' ? std::wstring(L"&lt;") : std::wstring(1, c);
    return out;
}

// A document-model data connection names its dataset in GeoPackages, file
// geodatabases and shapefile folders; a dataset outside its workspace, or
// a text that is no connection, names nothing.
TEST_F(PathNameTest, ADataConnectionTextNamesItsDataset)
{
    struct Case {
        std::wstring workspace;
        const wchar_t* dataset;
        bool named;
    };
    // Both failing rows use a workspace that serves a good row above, so it is the dataset name
    // that decides: one is not there, the other climbs out with "..".
    const Case cases[] = {
        {CityGeoPackage(), L"parcels", true},
        {Samples().fileGdb, L"roads", true},
        {Samples().shapeFolder, L"wells", true},
        {CityGeoPackage(), L"missing", false},
        {Samples().fileGdb, L"../roads", false},
    };
    for (const Case& c : cases) {
        const std::wstring path = L"CIMDATA=<DataConnection><WorkspacePath>" + Escaped(c.workspace) +
                                  L"</WorkspacePath><Dataset>" + c.dataset + L"</Dataset></DataConnection>";
        SCOPED_TRACE(::testing::Message() << path);
        ComPtr<IName> name;
        const HRESULT status = object()->GetNameFromPath(BString(path).get(), nullptr, name.put());
        ASSERT_EQ(c.named, static_cast<bool>(name)) << std::hex << status;
        if (!c.named) {
            // Good rows ran before on the same object, so a miss has to clear the path they
            // recorded.
            EXPECT_TRUE(object()->lastNamePath().empty());
            continue;
        }
        EXPECT_EQ(status, S_OK);
        // The whole connection text is recorded, not the workspace path inside it.
        EXPECT_EQ(object()->lastNamePath(), path);
        const auto dataset = name.query<IDatasetName>();
        ASSERT_TRUE(dataset);
        BString text;
        dataset->get_Name(text.put());
        EXPECT_EQ(text.view(), c.dataset);
    }
    ComPtr<IName> name;
    // The text stops inside the opening tag. Only the lack of a name is required here; the status
    // is left open.
    object()->GetNameFromPath(BString(L"CIMDATA=<DataConnection").get(), nullptr, name.put());
    EXPECT_FALSE(name);
}

} // namespace
