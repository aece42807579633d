// The portal path parser over portal settings and ".rud" files the tests
// write: which paths it takes, the names of server addresses, portals and
// keyword paths, and the elements of a connection and of its services.
#include "dataelements/parsers/YatCatalogPathParser.h"

#include "DEUtilitiesFixture.h"

#include "dataelements/parsers/ServiceParsing.h"

#include "cloudlink/ServerConnections.h"
#include "com/registry.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/ServiceElements.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "support/GeoTiff.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

constexpr wchar_t kPortal[] = L"https://portal.test/portal";
constexpr wchar_t kRoadsURL[] = L"https://one.test/server/rest/services/Roads/MapServer";

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The address serves twice, as the URL property of the connection and as the start of the Roads
// address. Scene and Route have no url attribute, which is why a Scene name is expected to have an
// empty URL. The text is inserted without escaping, so it must hold no XML special characters.
std::string Rud(const std::string& url)
{
    return "<ServerConnection><Properties><Property name=\"URL\">" + url +
           "</Property></Properties><Catalog><Service name=\"Roads\" type=\"MapServer\" url=\"" + url +
           "/rest/services/Roads/MapServer\"/><Service name=\"Scene\" type=\"ImageServer\"/>"
           "<Service name=\"Route\" type=\"GPServer\"/></Catalog></ServerConnection>";
}

// Creates the key if it is absent and opens it otherwise, so settings can be added or replaced one
// at a time. A failed ASSERT in here leaves this helper only; the calling test goes on.
void SetPortalSetting(const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(0, RegCreateKeyExW(HKEY_CURRENT_USER, kPortalSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr));
    // The size is in bytes and includes the terminating null: "[]" counts as three characters
    // times the size of wchar_t.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

class YatCatalogPathParserTest : public DEUtilitiesTest {
protected:
    // The order of the two files matters, since keyword paths that name a service are looked up in
    // the first one. SignedInPortal and FederatedServers stay unset, and tests that need them
    // write them themselves.
    YatCatalogPathParserTest()
    {
        WriteText(folder_.path() / "one.rud", Rud("https://one.test/server"));
        WriteText(folder_.path() / "two.rud", Rud("https://two.test/server"));
        SetPortalSetting(L"Servers", File("one.rud") + L";" + File("two.rud"));
        SetPortalSetting(L"DefaultPortal", kPortal);
    }
    // Removes the whole key, so that no setting reaches the next test, including those a test
    // added after the constructor ran.
    ~YatCatalogPathParserTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, kPortalSettingsKey); }

    std::wstring File(const char* name) const { return (folder_.path() / name).wstring(); }

    static HRESULT Parse(const std::wstring& path, ComPtr<IName>& name)
    {
        return New<YatCatalogPathParser, IParseNameString>()->Parse(BString(path).get(), name.put());
    }
    // The ".rud" file a connection name was read from; empty for another
    // name.
    static std::wstring ConnectionFile(IUnknown* name)
    {
        // The tests also pass the null name of a refused path and expect an empty string for it.
        const auto connection = QueryAs<IRudServerConnectionName>(name);
        ComPtr<IPropertySet> properties;
        if (!connection || FAILED(connection->get_ConnectionProperties(properties.put())) || !properties)
            return {};
        return TextProperty(properties.get(), L"ConnectionFile");
    }
    // The kind travels as the expand level of the options. The parser is a new one, not the one
    // that made the name, so the name itself must carry what the element needs.
    static HRESULT Element(IUnknown* name, LONG kind, ComPtr<IDataElement>& element)
    {
        ComPtr<IDEBrowseOptions> options;
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and so do not fit a
        // function with a result.
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
        options->put_ExpandLevel(kind);
        return New<YatCatalogPathParser, IWorkspaceDataElements>()->GetDataElements(name, options.get(),
                                                                                      element.put());
    }

    ScopedFolder folder_;
};

// A plain TEST without portal settings: acceptance is decided from the text alone. The suite has
// its own name because GoogleTest does not let TEST and TEST_F share one.
TEST(YatCatalogPathParserCanParse, TakesAddressesAndKeywordsAsWritten)
{
    // A scheme matches in any case and needs no slashes, as "http:x" shows. Keywords match by
    // exact case and only at the start of the path. What follows is not checked, so
    // "HOSTING_SERVERS" passes because it begins with "HOSTING_SERVER".
    const struct {
        const wchar_t* path;
        HRESULT status;
        VARIANT_BOOL accepted;
    } cases[] = {
        {L"HTTPS://h", S_OK, VARIANT_TRUE},
        {L"http:x", S_OK, VARIANT_TRUE},
        {L"hTtP://h/arcgis/rest/services", S_OK, VARIANT_TRUE},
        {L"C:\\a\\http:\\b", S_OK, VARIANT_FALSE},
        {L"ftp://h", S_OK, VARIANT_FALSE},
        {L"My Hosted Services\\x", S_OK, VARIANT_TRUE},
        {L"my hosted services\\x", S_OK, VARIANT_FALSE},
        {L"MY_HOSTED_SERVICES", S_OK, VARIANT_TRUE},
        {L"HOSTING_SERVERS", S_OK, VARIANT_TRUE},
        {L"KNOWLEDGE_SERVER\\g", S_OK, VARIANT_TRUE},
        {L"Hosting_Server", S_OK, VARIANT_FALSE},
        {L"C:\\data\\HOSTING_SERVER", S_OK, VARIANT_FALSE},
        {L"", E_INVALIDARG, VARIANT_FALSE},
    };
    const auto parser = New<YatCatalogPathParser, IParseNameString>();
    for (const auto& row : cases) {
        // Starts as true so that the row with E_INVALIDARG also proves that the answer is set to
        // false when the call fails.
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(row.status, parser->CanParse(BString(row.path).get(), &accepted)) << row.path;
        EXPECT_EQ(row.accepted, accepted) << row.path;
    }
    EXPECT_EQ(E_POINTER, parser->CanParse(BString(L"http://h").get(), nullptr));
}

TEST_F(YatCatalogPathParserTest, ServerAddressesGiveTheirConnectionAndNothingElse)
{
    const struct {
        const wchar_t* path;
        HRESULT status;
        const char* file;
    } cases[] = {
        // Cut before "rest/": the server's own address.
        {L"https://two.test/server/rest/services/Roads/MapServer", S_OK, "two.rud"},
        {L"HTTPS://TWO.TEST/SERVER", S_OK, "two.rud"},
        {L"https:\\\\one.test\\server\\", S_OK, "one.rud"},
        // Only the scheme differs from the first server's address.
        {L"http://one.test/server", S_OK, "one.rud"},
        // An address no server has is no service of the first server.
        {L"https://three.test/server/rest/services/Roads/MapServer", E_FAIL, nullptr},
        {L"https://one.test/serverx", E_FAIL, nullptr},
        // Not refused as a path without an address, but matching nothing.
        {L"C:\\a\\http:\\b", E_FAIL, nullptr},
        {L"C:\\data\\roads.shp", E_INVALIDARG, nullptr},
        {L"my hosted services\\Roads.MapServer", E_INVALIDARG, nullptr},
        {L"", E_INVALIDARG, nullptr},
    };
    for (const auto& row : cases) {
        ComPtr<IName> name;
        EXPECT_EQ(row.status, Parse(row.path, name)) << row.path;
        // For a refused path both sides are empty strings. The next check then tells a missing
        // name from a name without a connection file.
        EXPECT_EQ(row.file ? File(row.file) : std::wstring(), ConnectionFile(name.get())) << row.path;
        EXPECT_EQ(row.file != nullptr, name != nullptr) << row.path;
    }
    const auto parser = New<YatCatalogPathParser, IParseNameString>();
    EXPECT_EQ(E_POINTER, parser->Parse(BString(L"http://h").get(), nullptr));
}

TEST_F(YatCatalogPathParserTest, PortalsAndKeywordsAloneGiveTheirFirstUsableFederatedServer)
{
    SetPortalSetting(L"FederatedServers",
                     L"[{\"name\":\"x\"},{\"url\":\"\"},7,{\"url\":\"https://gone.test/server\"},"
                     L"{\"url\":\"https://two.test/server\"},{\"url\":\"https://one.test/server\"}]");
    ComPtr<IName> name;
    // The host differs in case and the path runs on past the portal's address, yet it still counts
    // as that portal.
    EXPECT_EQ(S_OK, Parse(L"https://PORTAL.test/portal/home/", name));
    EXPECT_EQ(File("two.rud"), ConnectionFile(name.get()));
    EXPECT_EQ(E_FAIL, Parse(L"https://other.test/portal/home", name));
    EXPECT_FALSE(name);

    // Not signed in: the keyword alone finds no federated server.
    for (const wchar_t* keyword : {L"HOSTING_SERVER", L"KNOWLEDGE_SERVER", L"my_hosted_services"}) {
        // The lower-case spelling is no keyword, so it is refused as an argument. The two real
        // keywords get as far as looking for a server and fail there.
        EXPECT_EQ(keyword[0] == L'm' ? E_INVALIDARG : E_FAIL, Parse(keyword, name)) << keyword;
        EXPECT_FALSE(name);
    }
    // The signed-in portal is the same address as the default one, and this setting alone turns
    // the failures above into successes.
    SetPortalSetting(L"SignedInPortal", kPortal);
    for (const wchar_t* keyword : {L"HOSTING_SERVER", L"KNOWLEDGE_SERVER", L"My Hosted Services"}) {
        EXPECT_EQ(S_OK, Parse(keyword, name)) << keyword;
        EXPECT_EQ(File("two.rud"), ConnectionFile(name.get())) << keyword;
    }

    // An empty list leaves nothing to choose, and neither the keyword nor the portal address falls
    // back on the Servers setting.
    SetPortalSetting(L"FederatedServers", L"[]");
    EXPECT_EQ(E_FAIL, Parse(L"HOSTING_SERVER", name));
    EXPECT_EQ(E_FAIL, Parse(std::wstring(kPortal) + L"/", name));
    // The url would match "two.rud", but a single object in place of an array is not taken as a
    // list.
    SetPortalSetting(L"FederatedServers", L"{\"url\":\"https://two.test/server\"}");
    EXPECT_EQ(E_FAIL, Parse(L"HOSTING_SERVER", name));
}

TEST_F(YatCatalogPathParserTest, KeywordPathsNameServicesOfThePortalsFirstServer)
{
    // The last part is split into name and type. Both keep the spelling of the path while the
    // catalog lookup ignores case: "roads.mapserver" gives "roads" and "mapserver", with the Roads
    // address from the file. A service that is not in the catalog, or a name without a type,
    // fails.
    const struct {
        const wchar_t* path;
        HRESULT status;
        const wchar_t* service;
        const wchar_t* type;
        const wchar_t* url;
    } cases[] = {
        {L"My Hosted Services\\Roads.MapServer", S_OK, L"Roads", L"MapServer", kRoadsURL},
        {L"HOSTING_SERVER\\roads.mapserver", S_OK, L"roads", L"mapserver", kRoadsURL},
        {L"KNOWLEDGE_SERVER/Scene.ImageServer", S_OK, L"Scene", L"ImageServer", L""},
        {L"MY_HOSTED_SERVICES\\Missing.MapServer", E_FAIL, nullptr, nullptr, nullptr},
        {L"HOSTING_SERVER\\Roads", E_FAIL, nullptr, nullptr, nullptr},
    };
    for (const auto& row : cases) {
        ComPtr<IName> name;
        EXPECT_EQ(row.status, Parse(row.path, name)) << row.path;
        const auto service = QueryAs<IServerObjectName>(name.get());
        // Stops the test when a name is present where none is expected or the reverse, so the
        // reads below have an object to work on.
        ASSERT_EQ(row.service != nullptr, service != nullptr) << row.path;
        if (!service)
            continue;
        BString text, type, url;
        service->get_Name(text.put());
        service->get_Type(type.put());
        service->get_URL(url.put());
        EXPECT_EQ(row.service, text.str());
        EXPECT_EQ(row.type, type.str());
        EXPECT_EQ(row.url, url.str()) << row.path;
        ComPtr<IRudServerConnectionName> connection;
        service->get_ServerConnectionName(connection.put());
        // No federated list and no sign-in are set here: a keyword followed by a service goes to
        // the first file in Servers.
        EXPECT_EQ(File("one.rud"), ConnectionFile(connection.get()));
    }
}

TEST_F(YatCatalogPathParserTest, KeywordsNeedThePortalAndItsServers)
{
    ComPtr<IName> name;
    // Drops what the constructor wrote, so that Servers is the only setting left and the lack of a
    // portal is what gets refused.
    RegDeleteTreeW(HKEY_CURRENT_USER, kPortalSettingsKey);
    SetPortalSetting(L"Servers", File("one.rud"));
    EXPECT_EQ(E_INVALIDARG, Parse(L"HOSTING_SERVER\\Roads.MapServer", name));
    SetPortalSetting(L"DefaultPortal", kPortal);
    // No such file was written. With a portal set, the keyword path is now valid, and the failure
    // moves from E_INVALIDARG to E_FAIL.
    SetPortalSetting(L"Servers", File("missing.rud"));
    EXPECT_EQ(E_FAIL, Parse(L"HOSTING_SERVER\\Roads.MapServer", name));
    EXPECT_FALSE(name);
}

TEST_F(YatCatalogPathParserTest, ElementsOfTheConnectionAndItsMapAndImageServices)
{
    ComPtr<IName> connection, roads, scene;
    ASSERT_EQ(S_OK, Parse(L"https://one.test/server", connection));
    ASSERT_EQ(S_OK, Parse(L"HOSTING_SERVER\\Roads.MapServer", roads));
    ASSERT_EQ(S_OK, Parse(L"HOSTING_SERVER\\Scene.ImageServer", scene));

    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, Element(connection.get(), 0, element));
    BString path;
    element->get_CatalogPath(path.put());
    // The connection was reached through its address, yet its element is listed under the keyword
    // folder and not under that address.
    EXPECT_EQ(L"My Hosted Services", path.str());
    // Each flag starts at the opposite of its expected value, so a getter that writes nothing is
    // noticed.
    VARIANT_BOOL full = VARIANT_FALSE, metadata = VARIANT_TRUE, expanded = VARIANT_FALSE;
    element->get_FullPropsRetrieved(&full);
    element->get_MetadataRetrieved(&metadata);
    element->get_ChildrenExpanded(&expanded);
    EXPECT_EQ(VARIANT_TRUE, full);
    EXPECT_EQ(VARIANT_FALSE, metadata);
    EXPECT_EQ(VARIANT_TRUE, expanded);

    ASSERT_EQ(S_OK, Element(roads.get(), 0, element));
    EXPECT_TRUE(QueryAs<IDEMapServer>(element.get()));
    element->get_CatalogPath(path.put());
    // The connection file's path without its extension acts as the folder of its services:
    // "one.rud" gives "one", followed by name and type joined with a dot.
    EXPECT_EQ((folder_.path() / "one" / "Roads.MapServer").wstring(), path.str());
    ASSERT_EQ(S_OK, Element(scene.get(), 0, element));
    EXPECT_TRUE(QueryAs<IDEImageServer>(element.get()));

    // A geoprocessing service has no element here; expansions are refused.
    ComPtr<IServerObjectName> route;
    // Built by hand with a name and a type only. The type is enough to decide that there is no
    // element, which is reported as S_OK with a null result.
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ServerObjectName, route));
    route->put_Name(BString(L"Route").get());
    route->put_Type(BString(L"GPServer").get());
    EXPECT_EQ(S_OK, Element(route.get(), 0, element));
    EXPECT_FALSE(element);
    // Level 0 worked for these same names above, so the refusal comes from the level.
    for (LONG kind : {1, 2}) {
        EXPECT_EQ(E_INVALIDARG, Element(connection.get(), kind, element));
        EXPECT_EQ(E_INVALIDARG, Element(roads.get(), kind, element));
        EXPECT_FALSE(element);
    }
    EXPECT_EQ(E_INVALIDARG, Element(nullptr, 0, element));
    ComPtr<IDEBrowseOptions> options;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
    // The options object stands in for the name: a valid object of the wrong kind is refused just
    // as null is.
    EXPECT_EQ(E_INVALIDARG, Element(options.get(), 0, element));
}

} // namespace
