// Server connections without a connection file: their catalog paths by
// type, by connection text and by the connection files of "GIS Servers";
// web map and tile service addresses as connection names of their own; and
// the server connection name of an element that names a service address.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/parsers/RudCatalogPathParser.h"

#include "cloudlink/ServerConnections.h"
#include "cloudlink/WebServiceConnections.h"
#include "com/PlatformObject.h"
#include "com/casefold.h"
#include "com/registry.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IParseNameString.h"
#include "elemfound/ServiceElements.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "support/GeoTiff.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

using Properties = std::vector<std::pair<const wchar_t*, Variant>>;

// Fills a property set from the pairs and hands it to a new connection name, so the name knows its
// server by properties alone. The checks are EXPECT because ASSERT can't be used in a function
// that returns a value; a failed creation is reported, but the code still runs on.
ComPtr<IRudServerConnectionName> Connection(const Properties& properties)
{
    ComPtr<IPropertySet> set;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, set));
    for (const auto& [key, value] : properties)
        set->SetProperty(BString(key).get(), value.get());
    ComPtr<IRudServerConnectionName> made;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_RudServerConnectionName, made));
    made->put_ConnectionProperties(set.get());
    return made;
}

Variant Text(const wchar_t* text) { return Variant::FromString(text); }

// Wraps the concatenated results of Property in the document of a connection file. Neither helper
// escapes markup, so names and values must not contain characters such as & or <.
std::wstring Rud(const std::wstring& properties)
{
    return L"<ServerConnection><Properties>" + properties + L"</Properties></ServerConnection>";
}
std::wstring Property(const wchar_t* name, const wchar_t* value)
{
    return std::wstring(L"<Property name=\"") + name + L"\">" + value + L"</Property>";
}

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// disk before the next line runs.
void WriteText(const fs::path& path, const std::wstring& text) { std::ofstream(path) << Utf8FromWide(text); }

class ServerConnectionPathsTest : public DEUtilitiesTest {
protected:
    // The files and the ApplicationData setting are put in place before impl_ is made, so they are
    // there whenever it comes to read them.
    ServerConnectionPathsTest()
    {
        // "GIS Servers" is the settings folder; hidden files and other
        // extensions are passed over.
        servers_ = folder_.path() / "app" / "Desktop10" / "Zentory";
        fs::create_directories(servers_);
        WriteFolder(L"ApplicationData", (folder_.path() / "app").wstring());
        // This file and "other user" share one address and differ only by user. "by address" comes
        // first both in name order and in order of writing, and the row that gives no user expects
        // it.
        WriteText(servers_ / "by address.rud",
                  Rud(Property(L"URL", L"https://h.test/server") + Property(L"USER", L"ann")));
        WriteText(servers_ / "other user.rud",
                  Rud(Property(L"URL", L"https://h.test/server") + Property(L"USER", L"bob")));
        // The manager address lets the rows test a machine both without a manager, which matches,
        // and with a different one, which does not.
        WriteText(servers_ / "machine.rud",
                  Rud(Property(L"MACHINE", L"gis01") + Property(L"MANAGERURL", L"https://m.test")));
        // Its content is well formed, so the name alone is what must keep this server from being
        // found.
        WriteText(servers_ / ".hidden.rud", Rud(Property(L"URL", L"https://hidden.test")));
        // The root element is not closed. In name order this file comes before "by address", so a
        // search in that order has to get past it to satisfy the other rows.
        WriteText(servers_ / "broken.rud", L"<ServerConnection>");
        impl_ = Fresh();
    }

    // Returns the status together with the text, so a row can check both. Failing rows expect an
    // empty path beside E_FAIL.
    std::pair<HRESULT, std::wstring> PathOf(IUnknown* name)
    {
        BString path;
        const HRESULT status = impl_->GetCatalogPathFromName(name, path.put());
        return {status, path.str()};
    }

    // Members are destroyed in reverse order, so impl_ is released before folder_ goes.
    ScopedFolder folder_;
    fs::path servers_;
    ComPtr<IDEUtilitiesImpl> impl_;
};

TEST_F(ServerConnectionPathsTest, ConnectionsWithoutAFileByTypeTextAndHost)
{
    // The rows also fix which rule wins. The type 1 connection matches "by address" in URL and
    // user, yet gives its text, without CONNECTIONTYPE. GIS01 comes with the URL of "by address",
    // yet gives the machine's file. Hosts, users and machine names match in any case: H.test with
    // ANN finds h.test with ann.
    const struct {
        const char* what;
        Properties properties;
        HRESULT status;
        std::wstring path;
    } cases[] = {
        {"the hosting server", {{L"CONNECTIONTYPE", Variant::FromI4(3)}}, S_OK, L"My Hosted Services"},
        {"an opened connection by its text",
         {{L"URL", Text(L"https://h.test/server")}, {L"CONNECTIONTYPE", Variant::FromI4(1)}, {L"USER", Text(L"ann")}},
         S_OK, L"URL=https://h.test/server;USER=ann"},
        {"an address by the file of its user",
         {{L"URL", Text(L"https://H.test/server")}, {L"USER", Text(L"ANN")}}, S_OK, L"GIS Servers/by address"},
        {"an address without a user: the first file of it",
         {{L"URL", Text(L"https://h.test/server")}}, S_OK, L"GIS Servers/by address"},
        {"a user no file names", {{L"URL", Text(L"https://h.test/server")}, {L"USER", Text(L"cy")}}, E_FAIL, L""},
        {"a machine whatever its manager",
         {{L"MACHINE", Text(L"GIS01")}, {L"URL", Text(L"https://h.test/server")}}, S_OK, L"GIS Servers/machine"},
        {"a machine of another manager",
         {{L"MACHINE", Text(L"gis01")}, {L"MANAGERURL", Text(L"https://x.test")}}, E_FAIL, L""},
        {"a hidden file's server", {{L"URL", Text(L"https://hidden.test")}}, E_FAIL, L""},
        {"no host", {{L"USER", Text(L"ann")}}, E_FAIL, L""},
        {"an empty host", {{L"URL", Text(L"")}}, E_FAIL, L""},
    };
    for (const auto& row : cases) {
        // The temporary connection lives until the end of this full expression, so the raw pointer
        // from get() stays valid during the call.
        const auto [status, path] = PathOf(Connection(row.properties).get());
        EXPECT_EQ(row.status, status) << row.what;
        EXPECT_EQ(row.path, path) << row.what;
    }
    // A name that was given no property set at all is an invalid argument, unlike a set without a
    // host, which gives E_FAIL above.
    ComPtr<IRudServerConnectionName> empty;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_RudServerConnectionName, empty));
    EXPECT_EQ(E_INVALIDARG, PathOf(empty.get()).first);
}

// The connection text of an opened connection becomes its path without
// its password, token or encrypted password, and that path still parses to
// a connection to the same server.
TEST_F(ServerConnectionPathsTest, AConnectionTextPathHoldsNoSecret)
{
    // The keys come in different letter cases, so removal that depends on one exact spelling fails
    // here.
    for (const wchar_t* secret : {L"PASSWORD", L"token", L"Encrypted_Password"}) {
        // Type 1 is what makes the path the connection's text. Without it, the address would lead
        // to a file of "GIS Servers", and a path such as "GIS Servers/by address" would hold no
        // secret whatever the code did.
        const auto name = Connection({{L"URL", Text(L"https://h.test/server")},
                                      {L"CONNECTIONTYPE", Variant::FromI4(1)},
                                      {secret, Text(L"s3cret")}});
        const auto [status, path] = PathOf(name.get());
        ASSERT_EQ(S_OK, status) << Utf8FromWide(secret);
        EXPECT_EQ(std::wstring::npos, FoldedText(path).find(L"s3cret")) << Utf8FromWide(path);
        // The key has to go along with its value, so a leftover "PASSWORD=" fails too. Both sides
        // are folded because the keys differ in case.
        EXPECT_EQ(std::wstring::npos, FoldedText(path).find(FoldedText(secret))) << Utf8FromWide(path);

        ComPtr<IName> parsed;
        const auto parser = New<RudCatalogPathParser, IParseNameString>();
        ASSERT_EQ(S_OK, parser->Parse(BString(path).get(), parsed.put()));
        ComPtr<IPropertySet> properties;
        ASSERT_EQ(S_OK, QueryAs<IRudServerConnectionName>(parsed.get())->get_ConnectionProperties(properties.put()));
        Variant url;
        properties->GetProperty(BString(L"URL").get(), url.put());
        EXPECT_EQ(L"https://h.test/server", std::wstring(BstrView(url.get().bstrVal)));
    }
}

// Web map and tile service addresses name connections of their own, with
// the address as their "URL", whatever the data type asks; other service
// types go on to the names search.
TEST_F(ServerConnectionPathsTest, WebMapAndTileAddressesNameTheirConnections)
{
    auto* object = Object(impl_.get());
    // The rows vary what surrounds the service: with and without "rest", with a query string after
    // it, and over http as well as https.
    const struct {
        const wchar_t* address;
        const IID* face;
    } cases[] = {
        {L"https://h.test/server/rest/services/Elev/ImageServer/WMSServer", &IWMSConnectionName::iid},
        {L"https://h.test/server/services/Roads/MapServer/WMSServer?request=GetCapabilities", &IWMSConnectionName::iid},
        {L"http://h.test/server/rest/services/Roads/MapServer/WMTS", &IWMTSConnectionName::iid},
    };
    ComPtr<IGPDataType> none;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DENoneType, none));
    for (const auto& row : cases) {
        SCOPED_TRACE(Utf8FromWide(row.address));
        ComPtr<IName> name;
        ASSERT_EQ(S_OK, object->GetNameFromPath(BString(row.address).get(), none.get(), name.put()));
        // Stops the test on a missing or wrong name, since the checks below call through the
        // pointer.
        ASSERT_TRUE(Answers(name.get(), *row.face));
        // The address is recorded whole, including the query string of the second row.
        EXPECT_EQ(row.address, object->lastNamePath());
        BString text;
        EXPECT_EQ(S_OK, name->get_NameString(text.put()));
        EXPECT_EQ(row.address, text.str());
    }
    ComPtr<IName> name;
    // The status is left unchecked and the name may be null: this part asks only that a plain map
    // service does not become a web map or tile connection.
    object->GetNameFromPath(BString(L"https://h.test/server/rest/services/Roads/MapServer").get(), nullptr,
                            name.put());
    EXPECT_FALSE(name && (Answers(name.get(), IWMSConnectionName::iid) || Answers(name.get(), IWMTSConnectionName::iid)));
}

// An element that names a service address (or whose catalog path is an
// address or a server connection file) gives the portal's server of it.
class AddressedElement final : public platform::PlatformObject<IDataElement, IDEServiceAddress> {
public:
    AddressedElement(std::wstring address, std::wstring path) : address_(std::move(address)), path_(std::move(path)) {}
    // An empty address is still returned with the status of the copy, so the caller has to take
    // the empty text as no address and turn to the catalog path.
    HRESULT get_ServiceURL(BSTR* url) override { return BString(address_).copy_to(url); }
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(L"DEAddressed", type); }
    // Accepts the new path but drops it, so the element keeps the path of its row.
    HRESULT put_CatalogPath(BSTR) override { return S_OK; }
    HRESULT get_Children(IArray** children) override
    {
        CLEAR_OUT_OR_RETURN(children);
        return S_OK;
    }
    HRESULT putref_Children(IArray*) override { return S_OK; }
    HRESULT GetExtension(BSTR* extension) override { return CopyToBstr(L"", extension); }
    HRESULT get_CatalogPath(BSTR* path) override { return BString(path_).copy_to(path); }

private:
    // Being private, the destructor keeps the element off the stack; it is made with new and
    // handed to a ComPtr.
    ~AddressedElement() override = default;
    std::wstring address_, path_;
};

TEST_F(ServerConnectionPathsTest, AnAddressedElementNamesThePortalsServer)
{
    // The file lies outside servers_, so the registry value written below is what lists it.
    const fs::path portal = folder_.path() / "portal.rud";
    WriteText(portal, Rud(Property(L"URL", L"https://p.test/server")));
    const std::wstring listed = portal.wstring();
    HKEY key = nullptr;
    ASSERT_EQ(0, RegCreateKeyExW(HKEY_CURRENT_USER, kPortalSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr));
    // The size of a REG_SZ value is given in bytes and includes the terminating null, hence one
    // more than the length, times the character size.
    RegSetValueExW(key, L"Servers", 0, REG_SZ, reinterpret_cast<const BYTE*>(listed.c_str()),
                   static_cast<DWORD>((listed.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    // The first row matches although its address ends in a slash and the file's URL does not; the
    // second differs in the case of the host. "other.rud" is neither written nor listed, so being
    // a connection file path is not enough.
    const struct {
        const wchar_t* address;
        std::wstring path;
        bool named;
    } cases[] = {
        {L"https://p.test/server/", L"", true},
        {L"", L"https://P.test/server", true},
        {L"", listed, true},
        {L"", L"https://elsewhere.test/server", false},
        {L"", (folder_.path() / "other.rud").wstring(), false},
        {L"", L"My Hosted Services", false},
        {L"", L"Roads", false},
    };
    for (const auto& row : cases) {
        // attach takes over the reference the new object starts with, so the element is freed at
        // the end of each pass.
        const auto element = ComPtr<IDataElement>::attach(new AddressedElement(row.address, row.path));
        ComPtr<IName> name;
        const HRESULT status = impl_.query<IDEUtilities>()->GetServerConnectionName(element.get(), name.put());
        EXPECT_EQ(row.named, static_cast<bool>(name)) << Utf8FromWide(row.address) << Utf8FromWide(row.path);
        EXPECT_EQ(row.named ? S_OK : E_FAIL, status);
        if (name) {
            EXPECT_TRUE(Answers(name.get(), IRudServerConnectionName::iid));
        }
    }
    // The loop uses EXPECT, which does not return early, so a failed row still reaches this
    // removal and the portal setting does not leak into later tests.
    RegDeleteTreeW(HKEY_CURRENT_USER, kPortalSettingsKey);
}

TEST(ServiceUtilitiesTextTest, HostingServerAndConnectionFileTexts)
{
    for (const wchar_t* text : {L"My Hosted Services", L"my_hosted_services", L"HOSTING_SERVER"})
        EXPECT_TRUE(ServiceUtilities::IsHostingServerString(text)) << Utf8FromWide(text);
    // The whole text must match, so an item below the hosted services is refused. The cast gives
    // the null the type of the other entries, which the list needs to deduce one element type.
    for (const wchar_t* text : {L"My Hosted Services\\x", L"KNOWLEDGE_SERVER", L"", static_cast<const wchar_t*>(nullptr)})
        EXPECT_FALSE(ServiceUtilities::IsHostingServerString(text));
    EXPECT_TRUE(ServiceUtilities::PathIsRudFile(L"/c/server.RUD"));
    // A bare extension has no file name before it and does not count; nor, below, does an
    // extension in the middle of a path.
    EXPECT_FALSE(ServiceUtilities::PathIsRudFile(L".rud"));
    EXPECT_FALSE(ServiceUtilities::PathIsRudFile(L"/c/server.rud/Roads.MapServer"));
    EXPECT_FALSE(ServiceUtilities::PathIsRudFile(nullptr));
}

} // namespace
