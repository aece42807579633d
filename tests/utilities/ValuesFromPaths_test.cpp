// Values from paths through a recording data element utilities double that
// makes elements of the paths it is given: which paths reach it, and the
// kind and catalog path of the element made, for inputs and for outputs in
// a folder workspace.
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "layers/GPSceneServiceLayer.h"
#include "server/ClassFactory.h"
#include "support/Archives.h"
#include "support/DataFixtures.h"
#include "support/ScopedClass.h"
#include "support/ScopedClassList.h"
#include "tables/GPFeatureRecordSetLayer.h"
#include "tables/GPRecordSet.h"
#include "tables/GPValueTable.h"
#include "tables/TableKinds.h"
#include "toolrunner/IGPValueTable.h"
#include "support/TlsTestServer.h"
#include "support/UtilitiesObjectFixture.h"
#include "toolrunner/GPServerUtil.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPLong.h"
#include "values/ValueKinds.h"
#include "veltraxis/DEUtilitiesDefaults.h"
#include "veltraxis/IFeatureLayerKinds.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// The double is created by its class factory, so the tests hold no pointer to it and read its
// record here instead. The list is one for the whole process and outlives each test, which is why
// SetUp and the separate measurements clear it first.
std::vector<std::wstring>& Made()
{
    static std::vector<std::wstring> made;
    return made;
}

// Makes a folder element of an existing folder and a feature class
// element of anything else; records each path.
class ElementMaker final : public Unknown, public IDEUtilitiesDefaults, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(ElementMaker, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit ElementMaker(IUnknown* outer) : Unknown(outer) {}

    // The path is recorded before anything can fail, so the list shows what was asked for and not
    // only what succeeded. The element's class depends on the disk alone; the data type and the
    // browse options are ignored.
    HRESULT MakeDataElementEx(BSTR path, IDEBrowseOptions*, IGPDataType*, VARIANT_BOOL,
                              IDataElement** element) override
    {
        const std::wstring text(BstrView(path));
        Made().push_back(text);
        std::error_code failed;
        // The overload with an error code does not throw. A path that is missing or cannot be
        // examined, such as in_memory\\roads, counts as no folder and becomes a feature class
        // element.
        const bool folder = fs::is_directory(fs::path(text), failed);
        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(OxCreateInstance(folder ? CLSID_DEFolder : CLSID_DEFeatureClass, made));
        RETURN_IF_FAILED(made->put_CatalogPath(path));
        *element = made.detach();
        return S_OK;
    }
    HRESULT GetParentOfPath(BSTR path, BSTR* parent) override
    {
        const std::wstring text(BstrView(path));
        // Both kinds of slash end a folder, so in_memory\\roads gives in_memory. A text without a
        // slash has no parent and gives an empty string.
        const std::size_t at = text.find_last_of(L"\\/");
        *parent = BString(at == std::wstring::npos ? L"" : text.substr(0, at)).detach();
        return S_OK;
    }
    HRESULT GetFileOfPath(BSTR path, BSTR* file) override
    {
        // Without a slash the search returns npos, the largest size_t, and adding 1 wraps it to 0,
        // so the whole text is the file. A path ending in a slash gives an empty name.
        const std::wstring text(BstrView(path));
        *file = BString(text.substr(text.find_last_of(L"\\/") + 1)).detach();
        return S_OK;
    }
    HRESULT get_CurrentWorkspace(BSTR* path) override { return BString(L"").copy_to(path); }
    HRESULT put_CurrentWorkspace(BSTR) override { return S_OK; }
    HRESULT get_IgnoredFlag(VARIANT_BOOL* flag) override
    {
        *flag = VARIANT_TRUE;
        return S_OK;
    }

private:
    // Private, so that the object can be ended only from within its class hierarchy, by its
    // reference count, and not by a stray delete or a local variable.
    ~ElementMaker() override = default;
};

const ListedClass kValueClasses[] = {Listed<GPLong>(false), Listed<GPLongType>(false), Listed<GPValueTable>(),
                                     Listed<GPValueTableType>(false)};

class ValuesFromPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Made().clear();
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        ReleaseThreadUtilities();
        fs::remove_all(folder_);
    }
    // The tests call methods of the class itself, hence the cast from the interface. The returned
    // pointer has to hold a reference of its own, as face gives up its reference when the function
    // ends.
    static ComPtr<GPUtilities> Object()
    {
        ComPtr<IGPUtilities4> face;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, face));
        return ComPtr<GPUtilities>(dynamic_cast<GPUtilities*>(face.get()));
    }
    static ComPtr<IGPDataType> Type(const CLSID& type)
    {
        ComPtr<IGPDataType> made;
        EXPECT_EQ(S_OK, OxCreateInstance(type, made));
        return made;
    }

    // One folder per test process: CTest runs the cases side by side.
    const fs::path folder_ = fs::temp_directory_path() / ("values from paths " + std::to_string(::getpid()));
    ScopedUtilitiesSettings settings_;
    ScopedClassList classes_{kValueClasses};
    ScopedClass utilities_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    // ElementMaker is registered under the CLSID of the real data element utilities, so code that
    // creates them by CLSID gets the double without knowing it.
    ScopedClass elements_{CLSID_DEUtilities, new SingletonClassFactory<ElementMaker>()};
};

TEST_F(ValuesFromPathsTest, EachPathGetsTheElementOfItsKindAndPlace)
{
    const std::wstring w = folder_.wstring();
    // Mode 0 is an input and 1 an output. The last member lists the paths that must reach the
    // double, in order; an empty list means that it is not asked at all.
    struct Case {
        const char* what;
        const CLSID* type;
        std::wstring path;
        LONG mode;
        CLSID elementClass;
        std::wstring catalogPath;
        std::vector<std::wstring> made;
    };
    // For an input the double is asked for the path itself. For an output in a folder it is asked
    // for the folder only, and the element then follows from the type and the extension: out
    // becomes out.shp, t1 becomes t1.dbf, and t1.csv is left as it is. The \"%\" path keeps its
    // text and asks for nothing, as no folder can be looked up under such a name.
    const Case cases[] = {
        {"a memory path is data at once", &CLSID_DEFeatureClassType, L"in_memory\\roads", 0, CLSID_DEFeatureClass,
         L"in_memory\\roads", {L"in_memory\\roads"}},
        {"an input feature class", &CLSID_DEFeatureClassType, w + L"/roads", 0, CLSID_DEFeatureClass, w + L"/roads",
         {w + L"/roads"}},
        {"an output in a folder is a shapefile", &CLSID_DEFeatureClassType, w + L"/out", 1, CLSID_DEShapeFile,
         w + L"/out.shp", {w}},
        {"a text table output keeps its extension", &CLSID_DETableType, w + L"/t1.csv", 1, CLSID_DETextFile,
         w + L"/t1.csv", {w}},
        {"a table output without one is a dBASE table", &CLSID_DETableType, w + L"/t1", 1, CLSID_DEDbaseTable,
         w + L"/t1.dbf", {w}},
        {"a \"%\" output is made by its type alone", &CLSID_DEFeatureClassType, L"%scratch%/out", 1,
         CLSID_DEFeatureClass, L"%scratch%/out", {}},
    };
    auto object = Object();
    for (const Case& c : cases) {
        Made().clear();
        ComPtr<IGPValue> value;
        ASSERT_EQ(S_OK, object->MakeDataElementFromValue(BString(c.path).get(), Type(*c.type).get(), c.mode,
                                                         value.put()))
            << c.what;
        auto element = QueryAs<IDataElement>(value.get());
        ASSERT_TRUE(element) << c.what;
        CLSID made{};
        // The interfaces are the same for many kinds of element, so the class is read through
        // IPersist. This is what tells a shapefile from a plain feature class.
        ASSERT_EQ(S_OK, QueryAs<IPersist>(value.get())->GetClassID(&made)) << c.what;
        EXPECT_EQ(c.elementClass, made) << c.what;
        BString catalogPath;
        ASSERT_EQ(S_OK, element->get_CatalogPath(catalogPath.put()));
        EXPECT_EQ(c.catalogPath, catalogPath.view()) << c.what;
        EXPECT_EQ(c.made, Made()) << c.what;
    }
}

TEST_F(ValuesFromPathsTest, TypesOfNoDataMakeTheirValuesThemselves)
{
    auto object = Object();
    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, object->MakeDataElementFromValue(BString(L"42").get(), Type(CLSID_GPLongType).get(), 0,
                                                     value.put()));
    BString text;
    ASSERT_EQ(S_OK, value->GetAsText(text.put()));
    EXPECT_EQ(L"42", text.view());
    // The long was made from its text by its own type, so no path may have reached the double up
    // to here. The next call relies on this, since it expects a list with one entry and does not
    // clear it first.
    EXPECT_TRUE(Made().empty());
    // Without a type: nothing is made by the type, and the data element
    // utilities decide.
    ASSERT_EQ(S_OK, object->MakeDataElementFromValue(BString(L"in_memory").get(), nullptr, 0, value.put()));
    EXPECT_EQ(std::vector<std::wstring>{L"in_memory"}, Made());
    EXPECT_EQ(E_POINTER, object->MakeDataElementFromValue(BString(L"x").get(), nullptr, 0, nullptr));
    EXPECT_EQ(E_POINTER, object->MakeOutputDataElement(BString(L"x").get(), nullptr, nullptr, nullptr));
    EXPECT_EQ(E_POINTER, object->MakeFeatureLayerValue(BString(L"x").get(), nullptr));
}

// A value table of feature classes, which is data by its column.
ComPtr<IGPDataType> FeatureClassTable()
{
    ComPtr<IGPValueTableType> table;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPValueTableType, table));
    ComPtr<IGPDataType> column;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClassType, column));
    // One column of feature classes is enough to make the table a taker of data, and each entry of
    // a package then fills a row in column 0.
    EXPECT_EQ(S_OK, table->AddDataType(column.get(), BString(L"Input").get(), 100, nullptr));
    return table.query<IGPDataType>();
}

// Opened as binary so that the bytes go into the archive unchanged. A file that cannot be opened
// gives an empty string and no error, so the caller has to check for that.
std::string FileBytes(const std::wstring& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ValuesFromPathsTest, APackageGivesOneRecordPerEntry)
{
    const std::string geoPackage = FileBytes(Samples().geoPackage);
    ASSERT_FALSE(geoPackage.empty());
    const fs::path package = folder_ / "bundle.mpkx";
    // The same bytes are stored twice, once at the top and once in a subfolder. The entries can
    // then be told apart by their paths only, which is what the test is after.
    WriteArchive(package, {{"a.gpkg", geoPackage}, {"data/b.gpkg", geoPackage}});

    auto object = Object();
    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, object->MakeDataElementFromValue(BString(package.wstring()).get(), FeatureClassTable().get(), 0,
                                                     value.put()));
    auto table = QueryAs<IGPValueTable>(value.get());
    ASSERT_TRUE(table);
    LONG records = 0;
    ASSERT_EQ(S_OK, table->get_RecordCount(&records));
    ASSERT_EQ(2, records);
    // The entries, in the package's order, are unpacked outside the
    // package's folder, and each made into an element.
    std::vector<fs::path> entries;
    for (LONG row = 0; row < records; ++row) {
        ComPtr<IGPValue> cell;
        ASSERT_EQ(S_OK, table->GetValue(row, 0, cell.put()));
        BString path;
        ASSERT_EQ(S_OK, QueryAs<IDataElement>(cell.get())->get_CatalogPath(path.put()));
        entries.emplace_back(path.str());
        EXPECT_TRUE(fs::is_regular_file(entries.back()));
        EXPECT_NE(folder_, entries.back().parent_path());
    }
    EXPECT_EQ("a.gpkg", entries[0].filename());
    // The subfolder inside the package is kept when unpacking: seen from the folder of a.gpkg, the
    // second entry is data/b.gpkg. Flattening the names would let equal names in different folders
    // collide.
    EXPECT_EQ(fs::path("data") / "b.gpkg", entries[1].lexically_relative(entries[0].parent_path()));
    // The list holds the two entries and nothing else, so the path of the package itself was not
    // passed on as data.
    EXPECT_EQ((std::vector<std::wstring>{entries[0].wstring(), entries[1].wstring()}), Made());
    // A reset of level 0 removes them.
    (void)object->ClearMemoryWorkspaces(0);
    EXPECT_FALSE(fs::exists(entries[0].parent_path()));

    // A package with an entry leaving its folder is refused whole: nothing
    // is written and no entry becomes a value.
    const fs::path refused = folder_ / "escape.mpkx";
    WriteArchive(refused, {{"inside.gpkg", geoPackage}, {"../outside.gpkg", geoPackage}});
    Made().clear();
    (void)object->MakeDataElementFromValue(BString(refused.wstring()).get(), FeatureClassTable().get(), 0,
                                           value.put());
    EXPECT_FALSE(fs::exists(folder_.parent_path() / "outside.gpkg"));
    // Both inside.gpkg and outside.gpkg end in side.gpkg, so one search covers the two. The
    // harmless entry must not show up either, as the package is refused as a whole.
    for (const std::wstring& made : Made())
        EXPECT_EQ(std::wstring::npos, made.find(L"side.gpkg"));
}


// Service addresses: inside a server the record set the address serves,
// fetched through the download settings only; outside one a scene service
// becomes its layer by name. Anything else reaches the data element
// utilities.
class ServiceAddressesTest : public ValuesFromPathsTest {
protected:
    // Has no behaviour of its own. That a server environment is set at all is what makes the code
    // act as inside a server.
    class Environment final : public Unknown, public IServerEnvironment {
        KAVO_INTERFACES(Environment, IServerEnvironment)

    public:
        Environment() : Unknown(nullptr) {}

    private:
        ~Environment() override = default;
    };
    // Runs as inside a server for the life of the scope.
    struct InsideAServer {
        InsideAServer()
        {
            auto environment = ComPtr<IServerEnvironment>::attach(new Environment());
            GPServerUtil::SetServerEnvironment(environment.get());
        }
        // Takes the environment away again, because it is set through a static call and would
        // otherwise stay for the tests that follow. The object needs a named variable: a temporary
        // would be gone at the end of its own statement.
        ~InsideAServer() { GPServerUtil::SetServerEnvironment(nullptr); }
    };

    // The class of the value made from the address, or none when the
    // address reaches the data element utilities (recorded in Made()).
    CLSID ClassOfValue(const std::wstring& address)
    {
        Made().clear();
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, Object()->MakeDataElementFromValue(BString(address).get(),
                                                           Type(CLSID_DEFeatureClassType).get(), 0, value.put()));
        CLSID made{};
        // A missing value and a value without a class both count as none, the same answer as for
        // an address that reached the double. A test that needs to tell these apart has to look at
        // Made().
        if (!value || FAILED(QueryAs<IPersist>(value.get())->GetClassID(&made)))
            return CLSID{};
        // If the double was asked, it must have been asked once and for the unchanged address. Its
        // element is then not reported, since its class says nothing about the service.
        if (!Made().empty()) {
            EXPECT_EQ(std::vector<std::wstring>{address}, Made());
            return CLSID{};
        }
        return made;
    }

    static constexpr ListedClass kServiceClasses[] = {Listed<GPRecordSet>(), Listed<GPFeatureRecordSetLayer>(),
                                                      Listed<GPSceneServiceLayer>()};
    ScopedClassList serviceClasses_{kServiceClasses};
};

// A feature layer and a table of a feature service.
TlsTestServer::Response ServiceLayers(const TlsTestServer::Request& request)
{
    // Shared by both layers, so they differ only in name and in the geometry type, which the
    // second one lacks. Targets are compared with their query, so a request without f=json falls
    // through to the 404.
    constexpr char kFields[] = R"("fields":[{"name":"OBJECTID","type":"OID"}],"objectIdField":"OBJECTID")";
    if (request.target == "/rest/services/Roads/FeatureServer/0?f=json")
        return {200, std::string(R"({"name":"Roads","geometryType":"kavoGeometryPolyline",)") + kFields + "}", {},
                false};
    if (request.target == "/rest/services/Roads/FeatureServer/1?f=json")
        return {200, std::string(R"({"name":"Owners",)") + kFields + "}", {}, false};
    // The status is 200, so the failure has to be noticed when the text is parsed and not from the
    // answer's status.
    if (request.target == "/rest/services/Broken/FeatureServer/0?f=json")
        return {200, "{not json", {}, false};
    return {404, {}, {}, false};
}

TEST_F(ServiceAddressesTest, InsideAServerTheServedRecordSetIsFetchedThroughDownloadsOnly)
{
    TlsTestServer server(&ServiceLayers);
    ASSERT_TRUE(server.ready());
    server.AllowDownloads();
    const InsideAServer inside;

    const std::string layers = "/rest/services/Roads/FeatureServer/";
    std::wstring otherHost = server.Url(layers + "0");
    // The numeric loopback address has nine characters, hence the 9. The new address leads to the
    // same machine and port but under another host name, so a refusal can only come from the list
    // of allowed hosts.
    otherHost.replace(otherHost.find(L"127.0.0.1"), 9, L"localhost");
    // Layer 0 names a geometry type and becomes a feature set; layer 1 does not and becomes a
    // record set. The broken and the unknown service are contacted first and then left to the data
    // element utilities. The last three must be turned away by their address alone, before a
    // connection is opened.
    const struct {
        const char* what;
        std::wstring address;
        CLSID made; // none: the data element utilities make it
        bool connects;
    } cases[] = {
        {"a layer with a geometry type is a feature set", server.Url(layers + "0"), CLSID_GPFeatureRecordSetLayer,
         true},
        {"a layer without one is a record set", server.Url(layers + "1"), CLSID_GPRecordSet, true},
        {"a definition that is no JSON", server.Url("/rest/services/Broken/FeatureServer/0"), CLSID{}, true},
        {"a service that answers nothing", server.Url("/rest/services/Gone/FeatureServer/0"), CLSID{}, true},
        {"http is never fetched", server.Url(layers + "0", "http"), CLSID{}, false},
        {"a host not allowed is never asked", otherHost, CLSID{}, false},
        {"an address of no record set service", server.Url("/rest/services/Town/SceneServer"), CLSID{}, false},
    };
    for (const auto& c : cases) {
        // The counter runs on over all cases, so each one compares with the count before it. Any
        // rise counts as a connection, since a fetch may need more than one.
        const int before = server.connections();
        EXPECT_EQ(c.made, ClassOfValue(c.address)) << c.what;
        EXPECT_EQ(c.connects, server.connections() > before) << c.what;
    }
    // The feature set holds the layer's address.
    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, Object()->MakeDataElementFromValue(BString(server.Url(layers + "0")).get(),
                                                     Type(CLSID_DEFeatureClassType).get(), 0, value.put()));
    BString url;
    ASSERT_EQ(S_OK, QueryAs<IGPRecordSet2>(value.get())->GetURL(url.put(), nullptr, nullptr));
    EXPECT_EQ(server.Url(layers + "0"), url.view());
}

TEST_F(ServiceAddressesTest, OutsideAServerASceneServiceBecomesItsLayerWithoutConnecting)
{
    TlsTestServer server(&ServiceLayers);
    ASSERT_TRUE(server.ready());
    server.AllowDownloads();
    // The layer's name is the part between services/ and /SceneServer, which gives Hosted/Town,
    // folder included. The full address is kept in the name string.
    const std::wstring scene = server.Url("/server/rest/services/Hosted/Town/SceneServer");

    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, Object()->MakeDataElementFromValue(BString(scene).get(), Type(CLSID_DEFeatureClassType).get(), 0,
                                                     value.put()));
    ASSERT_TRUE(QueryAs<IGPSceneServiceLayer>(value.get()));
    auto layer = QueryAs<IGPLayer>(value.get());
    BString displayName, nameString;
    ASSERT_EQ(S_OK, layer->get_DisplayName(displayName.put()));
    ASSERT_EQ(S_OK, layer->get_NameString(nameString.put()));
    EXPECT_EQ(L"Hosted/Town", displayName.view());
    EXPECT_EQ(scene, nameString.view());
    EXPECT_TRUE(Made().empty());

    // A feature service is not fetched outside a server: the data element
    // utilities make its element.
    EXPECT_EQ(CLSID{}, ClassOfValue(server.Url("/rest/services/Roads/FeatureServer/0")));
    // Covers both addresses of this test, the scene service and the feature service: neither may
    // lead to a connection, although the server would allow it.
    EXPECT_EQ(0, server.connections());
}

} // namespace
