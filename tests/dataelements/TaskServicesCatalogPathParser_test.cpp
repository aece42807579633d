// The task services path parser over the portal's server list in the
// settings and ".rud" files the tests write: which paths it takes, the
// folders and services it finds, and the elements of its names.
#include "dataelements/parsers/TaskServicesCatalogPathParser.h"

#include "DEUtilitiesFixture.h"

#include "cloudlink/ServerConnections.h"
#include "com/registry.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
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

namespace {

using namespace kavo;
using namespace kavo::testing;

// Writes in binary mode, so the text reaches the disk byte for byte. The stream is a temporary
// that closes at the end of its statement, so the file is complete when the function returns and
// can be named in the settings at once.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The constructor writes the server files and then lists them in the settings, because a parse has
// nothing to find until both exist. The parser has no parameter for the server list, so the
// registry key is the only link between the fixture and the code under test. The destructor takes
// the key away again.
class TaskServicesCatalogPathParserTest : public DEUtilitiesTest {
protected:
    TaskServicesCatalogPathParserTest()
    {
        // Both servers hold "Transport"; the second one, met last, wins.
        // The third holds no task services and is passed over.
        WriteText(folder_.path() / "first.rud",
                  R"(<ServerConnection><Properties><Property name="URL">https://one.test</Property></Properties>
<Catalog><Folder name="Transport"><Service name="Old" type="MapServer"/></Folder></Catalog></ServerConnection>)");
        // Each service here serves one case. "Transport/Rail" repeats the folder in its own name,
        // so its path holds "Transport" twice. "Find" has a type that parses but yields no
        // element. "Route.MapServer.x" carries a service extension in the middle of its name.
        WriteText(folder_.path() / "second.rud",
                  R"(<ServerConnection><Properties><Property name="URL">https://two.test</Property></Properties>
<Catalog><Folder name="Transport">
  <Service name="Roads" type="MapServer" url="https://two.test/Roads/MapServer" text="roads"/>
  <Service name="Transport/Rail" type="FeatureServer" url="https://two.test/Rail/FeatureServer"/>
  <Service name="Find" type="SearchServer"/>
  <Service name="Route.MapServer.x" type="MapServer"/>
</Folder></Catalog></ServerConnection>)");
        // The folder exists in the file, so a failing lookup of "Hidden" can only come from the
        // taskServices mark on the catalog.
        WriteText(folder_.path() / "hidden.rud",
                  R"(<ServerConnection><Catalog taskServices="false"><Folder name="Hidden"/></Catalog></ServerConnection>)");
        // The list is split at ";". Its last entry names a file that is never written, so each
        // parse in these tests also has to get past a server file that is not there.
        const std::wstring servers = (folder_.path() / "first.rud").wstring() + L";" +
                                     (folder_.path() / "second.rud").wstring() + L";" +
                                     (folder_.path() / "hidden.rud").wstring() + L";" +
                                     (folder_.path() / "missing.rud").wstring();
        HKEY key = nullptr;
        // EXPECT and not ASSERT: a fatal assertion leaves its function with a return, which a
        // constructor does not permit.
        EXPECT_EQ(0, RegCreateKeyExW(HKEY_CURRENT_USER, kPortalSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                     &key, nullptr));
        // The registry counts the data of a text value in bytes and with its closing null: a list
        // of 10 characters is stored as 11 * sizeof(wchar_t) bytes. Passing the character count
        // alone would cut the list short.
        EXPECT_EQ(0, RegSetValueExW(key, L"Servers", 0, REG_SZ, reinterpret_cast<const BYTE*>(servers.c_str()),
                                    static_cast<DWORD>((servers.size() + 1) * sizeof(wchar_t))));
        RegCloseKey(key);
    }
    // The key lies outside the test's own folder and would outlive it, leaving later tests with a
    // list of files that are gone.
    ~TaskServicesCatalogPathParserTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, kPortalSettingsKey); }

    // Each call makes a new parser, so no result can rest on what an earlier parse left in the
    // object.
    static ComPtr<IParseNameString> Parser() { return New<TaskServicesCatalogPathParser, IParseNameString>(); }
    static HRESULT Parse(const std::wstring& path, ComPtr<IName>& name)
    {
        return Parser()->Parse(BString(path).get(), name.put());
    }
    // Passes the wanted kind of element through the expand level of the options: 0 gets an element
    // in these tests, 1 is refused. The status is checked here, but the caller must still test the
    // pointer, since S_OK can come with no element.
    static ComPtr<IDataElement> Element(IUnknown* name, LONG kind, HRESULT expected = S_OK)
    {
        ComPtr<IDEBrowseOptions> options;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
        options->put_ExpandLevel(kind);
        ComPtr<IDataElement> element;
        auto elements = New<TaskServicesCatalogPathParser, IWorkspaceDataElements>();
        EXPECT_EQ(expected, elements->GetDataElements(name, options.get(), element.put()));
        return element;
    }

    ScopedFolder folder_;
};

// Gives empty text when the name is no server connection, has no properties or holds no URL text.
// The status of GetProperty needs no check, because a variant that was not filled fails the
// VT_BSTR test.
std::wstring UrlOf(IName* name)
{
    ComPtr<IPropertySet> properties;
    if (auto connection = QueryAs<IRudServerConnectionName>(name))
        connection->get_ConnectionProperties(properties.put());
    Variant value;
    if (properties)
        properties->GetProperty(BString(L"URL").get(), value.put());
    return value.vt() == VT_BSTR ? std::wstring(BstrView(value.get().bstrVal)) : std::wstring();
}

TEST(TaskServicesExtensionTest, EndsOnlyWithTheFirstOccurrence)
{
    // The rule looks at the first occurrence only. In "a.MapServer\b.MapServer" that one ends
    // after 11 of 23 characters, so the answer is false although the text does end with the
    // extension. Case is ignored, and a text shorter than the extension, such as ".Map", is false.
    const struct {
        const wchar_t* text;
        const wchar_t* extension;
        bool ends;
    } cases[] = {
        {L"a\\b.MapServer", L".MapServer", true},
        {L"a\\b.mapserver", L".MapServer", true},
        {L"a.MapServer\\b.MapServer", L".MapServer", false},
        {L"a\\b.MapServerx", L".MapServer", false},
        {L"", L".MapServer", false},
        {L".Map", L".MapServer", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.ends, EndsWithExtension(row.text, row.extension)) << row.text;
    EXPECT_TRUE(EndsWithServiceExtension(L"x\\y.WFSServer"));
    EXPECT_FALSE(EndsWithServiceExtension(L"x\\y.SceneServer"));
}

TEST_F(TaskServicesCatalogPathParserTest, TakesPathsBelowTheRootButNotItsGeocodingFolder)
{
    // Only the form of the path counts here. The root alone is accepted although Parse then fails
    // on it, and the root may be in any case although Parse insists on its exact spelling. Both
    // separators are understood, and the geocoding folder is refused with or without something
    // below it.
    const struct {
        const wchar_t* path;
        bool accepted;
    } cases[] = {
        {L"Quillon Services", true},
        {L"quillon services\\Transport", true},
        {L"Quillon Services\\Transport\\Roads.MapServer", true},
        {L"Quillon Services\\Geocoding\\World", false},
        {L"QUILLON SERVICES\\GEOCODING", false},
        {L"Quillon Services/Geocoding/World", false},
        {L"Other\\Quillon Services", false},
    };
    auto parser = Parser();
    for (const auto& row : cases) {
        // Starts as true, so a refused row proves that the parser wrote its answer and did not
        // just leave the variable alone.
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(S_OK, parser->CanParse(BString(row.path).get(), &accepted));
        EXPECT_EQ(row.accepted ? VARIANT_TRUE : VARIANT_FALSE, accepted) << row.path;
    }
    // An empty path is an error and not a plain refusal, yet the answer is still set to false.
    VARIANT_BOOL accepted = VARIANT_TRUE;
    EXPECT_EQ(E_INVALIDARG, parser->CanParse(BString(L"").get(), &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
    EXPECT_EQ(E_POINTER, parser->CanParse(BString(L"Quillon Services").get(), nullptr));
}

TEST_F(TaskServicesCatalogPathParserTest, FindsFoldersAndServicesOfTheLastServerHoldingTheFolder)
{
    ComPtr<IName> name;
    // The two failures tell different things: E_INVALIDARG means the path does not start with the
    // exact root, E_FAIL means the root is right but no folder was found below it.
    EXPECT_EQ(E_FAIL, Parse(L"Quillon Services", name)) << "the root alone";
    EXPECT_EQ(E_INVALIDARG, Parse(L"quillon services\\Transport", name)) << "the root in other case";
    EXPECT_EQ(E_INVALIDARG, Parse(L"Elsewhere\\Transport", name));
    EXPECT_EQ(E_FAIL, Parse(L"Quillon Services\\Nowhere", name));
    EXPECT_EQ(E_FAIL, Parse(L"Quillon Services\\Hidden", name)) << "a server without task services";

    // The folder is matched without regard to case, unlike the root. The address shows which
    // server won: first.rud also holds the folder, but second.rud stands later in the list.
    ASSERT_EQ(S_OK, Parse(L"Quillon Services\\transport", name));
    EXPECT_EQ(L"https://two.test", UrlOf(name.get()));
    // An extension inside a name does not end the path.
    ASSERT_EQ(S_OK, Parse(L"Quillon Services\\Transport\\Route.MapServer.x", name));
    // The path does not end in a service extension, so the answer is a server connection and not a
    // service.
    EXPECT_TRUE(QueryAs<IRudServerConnectionName>(name.get()));

    // The second and third rows differ only in the root: its spelling alone makes the second fail,
    // while folder, service and extension match in any case and the name comes back as declared.
    // "Old" exists on the first server only, and there is no falling back to it.
    // "Roads.ImageServer" has a known name but the wrong type.
    const struct {
        const wchar_t* path;
        HRESULT status;
        const wchar_t* serviceName;
        const wchar_t* url;
    } cases[] = {
        {L"Quillon Services\\Transport\\Roads.MapServer", S_OK, L"Roads", L"https://two.test/Roads/MapServer"},
        {L"QUILLON Services\\TRANSPORT\\roads.mapserver", E_INVALIDARG, L"", L""},
        {L"Quillon Services\\TRANSPORT\\roads.mapserver", S_OK, L"Roads", L"https://two.test/Roads/MapServer"},
        {L"Quillon Services\\Transport\\Transport\\Rail.FeatureServer", S_OK, L"Transport/Rail",
         L"https://two.test/Rail/FeatureServer"},
        {L"Quillon Services\\Transport\\Old.MapServer", E_FAIL, L"", L""},
        {L"Quillon Services\\Transport\\Roads.ImageServer", E_FAIL, L"", L""},
        // The names search hands paths on with "/" between their parts.
        {L"Quillon Services/Transport/Transport/Rail.FeatureServer", S_OK, L"Transport/Rail",
         L"https://two.test/Rail/FeatureServer"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message() << std::wstring(row.path).size());
        ASSERT_EQ(row.status, Parse(row.path, name));
        if (row.status != S_OK) {
            // The name may still hold the object of the row before, so this also proves that a
            // failing parse empties the result.
            EXPECT_FALSE(name);
            continue;
        }
        auto service = QueryAs<IServerObjectName3>(name.get());
        ASSERT_TRUE(service);
        BString text;
        EXPECT_EQ(S_OK, service->get_Name(text.put()));
        EXPECT_EQ(row.serviceName, text.str());
        EXPECT_EQ(S_OK, service->get_URL(text.put()));
        EXPECT_EQ(row.url, text.str());
        ComPtr<IRudServerConnectionName> connection;
        ASSERT_EQ(S_OK, service->get_ServerConnectionName(connection.put()));
        // The service must lead back to the server it was found on, not merely to some server of
        // the list.
        EXPECT_EQ(L"https://two.test", UrlOf(QueryAs<IName>(connection.get()).get()));
    }
}

TEST_F(TaskServicesCatalogPathParserTest, BuildsTheRootAndServiceElements)
{
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, Parse(L"Quillon Services\\Transport", name));
    // The name stands for the server connection of the folder, yet the element made from it is the
    // root: its catalog path is "Quillon Services", without folder or server.
    auto root = Element(name.get(), 0);
    ASSERT_TRUE(root);
    BString text;
    EXPECT_EQ(S_OK, root->get_CatalogPath(text.put()));
    EXPECT_EQ(L"Quillon Services", text.str());
    VARIANT_BOOL mark = VARIANT_FALSE;
    EXPECT_EQ(S_OK, root->get_FullPropsRetrieved(&mark));
    EXPECT_EQ(VARIANT_TRUE, mark);
    // Both a kind other than 0 and a missing name are refused as bad arguments, and no element is
    // handed out.
    EXPECT_FALSE(Element(name.get(), 1, E_INVALIDARG));
    EXPECT_FALSE(Element(nullptr, 0, E_INVALIDARG));

    // The catalog path is not the parsed path. The folder gives way to the server file's name
    // without its extension, so "Transport" turns into "second" from second.rud, and a "/" inside
    // the service name becomes "\": "Transport/Rail" ends as
    // "second\Transport\Rail.FeatureServer". A null class marks a row that expects no element.
    const struct {
        const wchar_t* path;
        const CLSID* elementClass;
        const wchar_t* catalogPath;
    } cases[] = {
        {L"Quillon Services\\Transport\\Roads.MapServer", &CLSID_DEMapServer,
         L"Quillon Services\\second\\Roads.MapServer"},
        {L"Quillon Services\\Transport\\Transport\\Rail.FeatureServer", &CLSID_DEMapServer,
         L"Quillon Services\\second\\Transport\\Rail.FeatureServer"},
        {L"Quillon Services\\Transport\\Find.SearchServer", nullptr, L""},
    };
    for (const auto& row : cases) {
        ASSERT_EQ(S_OK, Parse(row.path, name));
        auto element = Element(name.get(), 0);
        if (!row.elementClass) {
            EXPECT_FALSE(element);
            continue;
        }
        ASSERT_TRUE(element);
        ComPtr<IUnknown> own;
        // A feature service is also given as a map server element, so one interface check covers
        // both rows.
        EXPECT_EQ(S_OK, element->QueryInterface(IDEMapServer::iid, own.put_void()));
        EXPECT_EQ(S_OK, element->get_CatalogPath(text.put()));
        EXPECT_EQ(row.catalogPath, text.str());
    }
}

} // namespace
