// Catalog paths of name objects: workspace names by their kind text, path,
// type and connection, dataset names under their workspace with their
// container and a shapefile folder's extensions, file names by their path,
// locators by their workspace's kind, web coverages through their
// connection file, service layers by their layer name, proxies by the name
// they stand for.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/parsers/WCSCatalogPathParser.h"
#include "support/GeoTiff.h"
#include "support/ValueProbes.h"

#include "cloudlink/ServerConnections.h"
#include "cloudlink/WebServiceConnections.h"
#include "com/PlatformObject.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "storefound/ContainerNames.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"
#include "storefound/LocatorNames.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Dataset names under a workspace name of this class are expected to end in a bare number: L3
// becomes /3 at the end of the service's address.
constexpr GUID kFeatureServiceFactory = MakeGuid("{2057FE25-E199-4F2A-934F-063DAE799BDB}");

// A real table or feature class name of a name, a type and a workspace
// name.
ComPtr<IDatasetName> DatasetNamed(const wchar_t* name, LONG type, IWorkspaceName* workspace)
{
    ComPtr<IDatasetName> made;
    // Only kavoDTFeatureClass picks the feature class name. Any other type makes a table name,
    // also the kavoDTFeatureDataset passed for "fds" further down, and the type number itself is
    // not set on the object.
    EXPECT_EQ(S_OK, OxCreateInstance(type == kavoDTFeatureClass ? CLSID_FeatureClassName : CLSID_TableName, made));
    made->put_Name(BString(name).get());
    // Without a workspace the name stays on its own; the row "alone" relies on this and expects
    // the bare name as its path.
    if (workspace)
        made->putref_WorkspaceName(workspace);
    return made;
}

class NameCatalogPathsTest : public DEUtilitiesTest {
protected:
    // Gives status and text together, so that a row can also check that a failed call leaves the
    // text empty, as the property set does with E_FAIL and L"".
    std::pair<HRESULT, std::wstring> PathOf(IUnknown* name)
    {
        BString path;
        const HRESULT status = impl_->GetCatalogPathFromName(name, path.put());
        return {status, path.str()};
    }
    // GoogleTest builds the fixture anew for each test, so Impl() is called again for each one.
    ComPtr<IDEUtilitiesImpl> impl_ = Impl();
};

TEST_F(NameCatalogPathsTest, WorkspaceNamesByKindPathTypeAndConnection)
{
    struct Row {
        const char* what;
        // In braces the parts are the path, the kind text, the type number, the factory class and
        // the connection properties; parts left off the end keep their defaults.
        WorkspaceNameParts parts;
        std::wstring expected;
    };
    // The order of precedence shows in the rows. A known kind text wins over the path, so
    // "C:\ignored" gives way to "in_memory", and it may stand inside a longer text. A .wex path of
    // type 2, in either case of the extension, gets its version, else its historical name, else an
    // empty HISTORICAL_TIMESTAMP in brackets. Without a path the connection answers: DATABASE for
    // type 1, and for type 2 the url before the machine.
    const Row rows[] = {
        {"in-memory kind", {L"C:\\ignored", L"GPInMemoryWorkspace:x", 1}, L"in_memory"},
        {"memory kind", {L"", L"InMemoryDB GPVynMemoryWorkspace", 1}, L"memory"},
        {"arrow kind", {L"C:\\ignored", L"GPArrowTableWorkspace", 1}, L"arrow_table"},
        {"kind tested with case", {L"C:\\d", L"gparrowtableworkspace", 0}, L"C:\\d"},
        {"a path", {L"C:\\d\\x.gdb", L"File Geodatabase", 1}, L"C:\\d\\x.gdb"},
        {"a version of a connection",
         {L"C:\\c\\prod.WEX", L"", 2, GUID_NULL, {{L"VERSION", Variant::FromString(L"sde.DEFAULT")}}},
         L"C:\\c\\prod.WEX (VERSION:sde.DEFAULT)"},
        {"a moment of a connection",
         {L"C:\\c\\prod.wex", L"", 2, GUID_NULL, {{L"HISTORICAL_NAME", Variant::FromString(L"then")}}},
         L"C:\\c\\prod.wex (HISTORICAL_NAME:then)"},
        {"a connection without version", {L"C:\\c\\prod.wex", L"", 2}, L"C:\\c\\prod.wex (HISTORICAL_TIMESTAMP:)"},
        {"a local database by its connection",
         {L"", L"", 1, GUID_NULL, {{L"DATABASE", Variant::FromString(L"D:\\db.gpkg")}}},
         L"D:\\db.gpkg"},
        {"a remote one by its address",
         {L"", L"", 2, GUID_NULL, {{L"url", Variant::FromString(L"https://h/s")}, {L"machine", Variant::FromString(L"m")}}},
         L"https://h/s"},
        {"a remote one by its machine", {L"", L"", 2, GUID_NULL, {{L"machine", Variant::FromString(L"m")}}}, L"m"},
        {"a folder without path", {L"", L"", 0}, L""},
    };
    for (const Row& row : rows) {
        const auto name = WorkspaceNamed(row.parts);
        const auto [status, path] = PathOf(name.get());
        // EXPECT lets the loop go on after a mismatch, so one run reports each wrong row by its
        // text.
        EXPECT_EQ(S_OK, status) << row.what;
        EXPECT_EQ(row.expected, path) << row.what;
    }
}

TEST_F(NameCatalogPathsTest, DatasetNamesLieInTheirWorkspaceWithTheExtensionsOfShapefileFolders)
{
    // The factory class marks the shapefile folder, not its path or its type 0; the GeoPackage
    // below is given no class, and its datasets get no extension.
    const auto shapefiles = WorkspaceNamed({L"C:\\shapes", L"", 0, CLSID_ShapefileWorkspaceFactory});
    const auto service = WorkspaceNamed({L"https://h/rest/services/s/FeatureServer", L"", 2, kFeatureServiceFactory});
    const auto database = WorkspaceNamed({L"C:\\d\\x.gpkg", L"", 1});
    struct Row {
        const wchar_t* name;
        LONG type;
        // A borrowed pointer: the three workspace names above hold the references and have to
        // outlive the rows.
        IWorkspaceName* workspace;
        std::wstring expected;
    };
    // The dataset is joined with "/" even when the workspace path is written with backslashes. In
    // the shapefile folder a feature class gets .shp and a table .dbf. Under the feature service
    // the L goes and the digits after it stay, so L12x ends as 12, its trailing x dropped.
    const Row rows[] = {
        {L"wells", kavoDTFeatureClass, shapefiles.get(), L"C:\\shapes/wells.shp"},
        {L"owners", kavoDTTable, shapefiles.get(), L"C:\\shapes/owners.dbf"},
        {L"L3", kavoDTFeatureClass, service.get(), L"https://h/rest/services/s/FeatureServer/3"},
        {L"L12x", kavoDTTable, service.get(), L"https://h/rest/services/s/FeatureServer/12"},
        {L"parcels", kavoDTFeatureClass, database.get(), L"C:\\d\\x.gpkg/parcels"},
        {L"alone", kavoDTTable, nullptr, L"alone"},
    };
    for (const Row& row : rows) {
        const auto name = DatasetNamed(row.name, row.type, row.workspace);
        const auto [status, path] = PathOf(name.get());
        EXPECT_EQ(S_OK, status) << std::wstring(row.name);
        EXPECT_EQ(row.expected, path) << std::wstring(row.name);
    }
    // The helper is called directly with type 19, which none of the rows has; its extension is
    // expected in capitals.
    EXPECT_EQ(L"C:\\shapes/net.ND", DEUtilities::WithShapefileExtension(L"C:\\shapes/net", 19));
}

TEST_F(NameCatalogPathsTest, FileNamesGiveTheirPathAndOtherObjectsNothing)
{
    ComPtr<IFileName> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileName, file));
    file->put_Path(BString(L"C:\\d\\notes.txt").get());
    // The extra brackets around the pair are needed: the preprocessor would take the comma between
    // the template arguments for one between macro arguments.
    EXPECT_EQ((std::pair<HRESULT, std::wstring>{S_OK, L"C:\\d\\notes.txt"}), PathOf(file.get()));

    ComPtr<IPropertySet> other;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, other));
    // A property set is a valid object but no name, so it fails with E_FAIL; E_POINTER is kept for
    // a null name or a null result, as the last two checks show.
    EXPECT_EQ((std::pair<HRESULT, std::wstring>{E_FAIL, L""}), PathOf(other.get()));
    BString path;
    EXPECT_EQ(E_POINTER, impl_->GetCatalogPathFromName(nullptr, path.put()));
    EXPECT_EQ(E_POINTER, impl_->GetCatalogPathFromName(file.get(), nullptr));
}


// A locator workspace name of a kind, a path text and, for kind 2, a
// workspace name; for kind 4 the server connection it is on, if any.
class LocatorWorkspaceDouble final : public platform::PlatformObject<ILocatorWorkspaceName, ILocatorWorkspaceServerName> {
public:
    // Nothing ties the arguments together, so a row can build odd mixtures, such as kind 2 with a
    // path of its own or kind 4 with the server face but no server.
    LocatorWorkspaceDouble(LONG kind, std::wstring path, ComPtr<IWorkspaceName> workspace, ComPtr<IUnknown> server,
                           bool served)
        : kind_(kind), path_(std::move(path)), workspace_(std::move(workspace)), server_(std::move(server)),
          served_(served)
    {
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The base class would answer both faces of the template list. Hiding the server face here
        // lets one double stand both for a workspace that has no server face and, with served_
        // true and server_ empty, for one whose face gives no connection. COM asks for a null
        // result beside E_NOINTERFACE.
        if (riid == ILocatorWorkspaceServerName::iid && !served_) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }
    HRESULT get_Path(BSTR* path) override { return BString(path_).copy_to(path); }
    HRESULT get_WorkspaceName(IWorkspaceName** name) override { return workspace_.copy_to(name); }
    HRESULT get_Kind(LONG* kind) override
    {
        *kind = kind_;
        return S_OK;
    }
    HRESULT get_ServerConnectionName(IUnknown** name) override { return server_.copy_to(name); }
    // Gives the same text as get_Path, so an expected path cannot tell which of the two was read.
    HRESULT get_Folder(BSTR* folder) override { return BString(path_).copy_to(folder); }

private:
    // Private, so the object can neither live on the stack nor be deleted from outside; it ends
    // with its last reference.
    ~LocatorWorkspaceDouble() override = default;
    LONG kind_;
    std::wstring path_;
    ComPtr<IWorkspaceName> workspace_;
    ComPtr<IUnknown> server_;
    // Independent of server_: true with an empty server_ is the row that expects E_FAIL, false is
    // the one that falls back to the bare name "Lone".
    bool served_;
};

class LocatorNameDouble final : public platform::PlatformObject<ILocatorName> {
public:
    // Holds a reference to its workspace double, so a row needs to keep only the locator alive.
    LocatorNameDouble(std::wstring name, ComPtr<ILocatorWorkspaceName> workspace)
        : name_(std::move(name)), workspace_(std::move(workspace))
    {
    }
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_LocatorWorkspaceName(ILocatorWorkspaceName** name) override { return workspace_.copy_to(name); }

private:
    ~LocatorNameDouble() override = default;
    std::wstring name_;
    ComPtr<ILocatorWorkspaceName> workspace_;
};

// The defaults fit the kinds that need neither a workspace nor a server; such rows give just name,
// kind and path.
ComPtr<IUnknown> Locator(const wchar_t* name, LONG kind, std::wstring path, ComPtr<IWorkspaceName> workspace = {},
                         ComPtr<IUnknown> server = {}, bool served = false)
{
    // attach takes over the reference the new object starts with. Building the pointer in the
    // usual way would add a second one that nobody releases.
    return ComPtr<IUnknown>::attach(static_cast<ILocatorName*>(new LocatorNameDouble(
        name, ComPtr<ILocatorWorkspaceName>::attach(new LocatorWorkspaceDouble(
                  kind, std::move(path), std::move(workspace), std::move(server), served)))));
}

ComPtr<IUnknown> ServerConnectionFromFile(const wchar_t* file)
{
    ComPtr<IRudServerConnectionName> connection;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_RudServerConnectionName, connection));
    ComPtr<IPropertySet> properties;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, properties));
    // The connection is known by its file alone, and the expected paths are built from it:
    // C:\conns\geo.rud gives C:\conns/geo, without the extension and with "/" as the last
    // separator.
    properties->SetProperty(BString(L"ConnectionFile").get(), Variant::FromString(file).get());
    connection->put_ConnectionProperties(properties.get());
    // Adds a reference of its own through IUnknown, since the local pointer releases its one on
    // return.
    return ComPtr<IUnknown>(connection.get());
}

// A server connection of a connection text alone, which names no server
// that has a catalog path.
ComPtr<IUnknown> ServerConnectionFromText(const wchar_t* text)
{
    ComPtr<IRudServerConnectionName2> connection;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_RudServerConnectionName, connection));
    // For an empty text the property is not set at all, which gives a connection with neither a
    // file nor a text.
    if (*text) {
        EXPECT_EQ(S_OK, connection->put_ConnectionString(BString(text).get()));
    }
    return ComPtr<IUnknown>(connection.get());
}

TEST_F(NameCatalogPathsTest, LocatorsLieWhereTheirWorkspaceKindPutsThem)
{
    const auto geodatabase = WorkspaceNamed({L"C:\\d\\x.gdb", L"", 1});
    const auto server = ServerConnectionFromFile(L"C:\\conns\\geo.rud");
    // PASSWORD and TOKEN are there to be dropped: the expected path keeps URL and USER and then
    // goes on with SERVICETASK.
    const auto textOnly = ServerConnectionFromText(L"URL=https://geo.test/s;USER=me;PASSWORD=pw;TOKEN=t");
    const auto nothing = ServerConnectionFromText(L"");
    struct Row {
        const char* what;
        ComPtr<IUnknown> locator;
        // Each row has its own status, because an S_OK with a bare name and an E_FAIL with nothing
        // are different answers for kind 4.
        HRESULT status;
        std::wstring expected;
    };
    // Kind 0 uses a fixed folder and kind 1 its own, with slashes turned to backslashes; both add
    // .loc, but an https folder leaves only the name. Kind 2 joins the workspace's path and the
    // name with no extension, unless the locator workspace has a path itself. For kind 4 the path
    // names the server and its geocoding task, so the locator's own name "Geo" does not appear in
    // it.
    const Row rows[] = {
        {"the catalog's locators", Locator(L"Streets", 0, L""), S_OK, L"Address Locators\\Streets.loc"},
        {"a locator file's folder", Locator(L"Streets", 1, L"C:/loc"), S_OK, L"C:\\loc\\Streets.loc"},
        {"a locator at an address", Locator(L"World", 1, L"https://geo.test/rest"), S_OK, L"World"},
        {"a locator in a workspace", Locator(L"Parcels", 2, L"", geodatabase), S_OK, L"C:\\d\\x.gdb\\Parcels"},
        {"a path wins over the kind", Locator(L"Parcels", 2, L"D:\\kept", geodatabase), S_OK, L"D:\\kept\\Parcels"},
        {"a server's geocoding task", Locator(L"Geo", 4, L"", {}, server, true), S_OK,
         L"C:\\conns/geo;SERVICETASK=GeocodeServer"},
        {"a server known by its connection text", Locator(L"Geo", 4, L"", {}, textOnly, true), S_OK,
         L"URL=https://geo.test/s;USER=me;SERVICETASK=GeocodeServer"},
        {"a server of neither path nor text", Locator(L"Geo", 4, L"", {}, nothing, true), E_FAIL, L""},
        {"a server kind without a server", Locator(L"Lone", 4, L""), S_OK, L"Lone"},
        {"a server face without a connection", Locator(L"Lone", 4, L"", {}, {}, true), E_FAIL, L""},
        {"an unknown kind", Locator(L"Odd", 3, L""), E_FAIL, L""},
    };
    for (const Row& row : rows) {
        const auto [status, path] = PathOf(row.locator.get());
        EXPECT_EQ(row.status, status) << row.what;
        EXPECT_EQ(row.expected, path) << row.what;
    }
}

// A proxy that stands for a name, or for none.
class NameProxyDouble final : public platform::PlatformObject<INameProxy> {
public:
    // An empty pointer is allowed and makes the proxy that stands for nothing.
    explicit NameProxyDouble(ComPtr<IUnknown> name) : name_(std::move(name)) {}
    HRESULT get_Name(IUnknown** name) override { return name_.copy_to(name); }

private:
    ~NameProxyDouble() override = default;
    ComPtr<IUnknown> name_;
};

TEST_F(NameCatalogPathsTest, ProxiesAndServerObjectsGiveThePathsOfWhatTheyName)
{
    ComPtr<IFileName> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileName, file));
    file->put_Path(BString(L"C:\\d\\notes.txt").get());
    const auto proxy = ComPtr<IUnknown>::attach(static_cast<INameProxy*>(new NameProxyDouble(ComPtr<IUnknown>(file.get()))));
    // The proxy has no path of its own; the file name behind it is asked, so the answer is the
    // same as for that file name directly.
    EXPECT_EQ((std::pair<HRESULT, std::wstring>{S_OK, L"C:\\d\\notes.txt"}), PathOf(proxy.get()));
    const auto empty = ComPtr<IUnknown>::attach(static_cast<INameProxy*>(new NameProxyDouble({})));
    // A proxy without a name is a failure and not an empty path with S_OK.
    EXPECT_EQ(E_FAIL, PathOf(empty.get()).first);

    ComPtr<IServerObjectName> service;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ServerObjectName, service));
    service->put_Name(BString(L"Roads").get());
    service->put_Type(BString(L"MapServer").get());
    // The setter wants the typed interface while the helper returns IUnknown, hence the query.
    // Both temporaries end with this statement, so the path below depends on the service name
    // keeping its own reference to the connection.
    service->putref_ServerConnectionName(
        QueryAs<IRudServerConnectionName>(ServerConnectionFromFile(L"C:\\conns\\geo.rud").get()).get());
    // The path is made of the connection file without .rud, then the service's name, a dot and its
    // type: geo, Roads and MapServer.
    EXPECT_EQ((std::pair<HRESULT, std::wstring>{S_OK, L"C:\\conns/geo/Roads.MapServer"}), PathOf(service.get()));
}

// A dataset name of a type whose container comes through its own face.
class ContainedNameDouble final
    : public platform::PlatformObject<IDatasetName, ITopologyName, IContainedDatasetName, IRasterDatasetNameProperties> {
public:
    // The type number alone decides whether the container counts: the same container is handed to
    // types 8, 18 and 10, and only the first two use it.
    ContainedNameDouble(std::wstring name, LONG type, ComPtr<IWorkspaceName> workspace, ComPtr<IDatasetName> container,
                        std::wstring ownPath = {})
        : name_(std::move(name)), type_(type), workspace_(std::move(workspace)), container_(std::move(container)),
          ownPath_(std::move(ownPath))
    {
    }
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override
    {
        *type = type_;
        return S_OK;
    }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceName(IWorkspaceName** name) override { return workspace_.copy_to(name); }
    HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
    HRESULT get_SubsetNames(IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
    // Gives the same container as get_Container, so whichever face the dataset's type leads to,
    // the path runs through "fds".
    HRESULT get_FeatureDatasetName(IDatasetName** name) override { return container_.copy_to(name); }
    // The caller must get a counted reference: a temporary copy adds one and detach hands it over.
    // Without a container the answer is null with S_OK, not an error.
    HRESULT get_Container(IUnknown** container) override
    {
        *container = container_ ? static_cast<IUnknown*>(ComPtr<IDatasetName>(container_).detach()) : nullptr;
        return S_OK;
    }
    HRESULT get_Properties(IPropertySet** properties) override
    {
        ComPtr<IPropertySet> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, made));
        // The key is left out altogether when there is no own path, so the raster falls back to
        // its workspace and name.
        if (!ownPath_.empty())
            made->SetProperty(BString(L"CatalogPath").get(), Variant::FromString(ownPath_).get());
        *properties = made.detach();
        return S_OK;
    }

private:
    ~ContainedNameDouble() override = default;
    std::wstring name_;
    LONG type_;
    ComPtr<IWorkspaceName> workspace_;
    ComPtr<IDatasetName> container_;
    std::wstring ownPath_;
};

TEST_F(NameCatalogPathsTest, ContainersByDatasetTypeAndRastersByTheirOwnPath)
{
    const auto database = WorkspaceNamed({L"C:\\d\\x.gdb", L"", 1});
    // The container is itself a dataset name in the database, so its path C:\d\x.gdb/fds is the
    // front part of the topology's path.
    const auto container = DatasetNamed(L"fds", kavoDTFeatureDataset, database.get());
    const auto service = WorkspaceNamed({L"https://h/rest/services/s/FeatureServer", L"", 2, kFeatureServiceFactory});
    struct Row {
        const char* what;
        ComPtr<IUnknown> name;
        std::wstring expected;
    };
    // The double has several interface bases, each bringing its own IUnknown, so the conversion
    // has to go through one of them; without the cast it would be ambiguous.
    const auto named = [](auto* made) { return ComPtr<IUnknown>::attach(static_cast<IDatasetName*>(made)); };
    // Type 12 goes by its own rules. A stored path wins, and a name that is an address stands
    // alone, its leading blank kept. AMD_Mosaic_CAT before the backslash shrinks to Mosaic, while
    // AMD_Mosaic_CATx stays whole because _CAT does not end that part. A service dataset named
    // only L has no number left, so its path ends in "/".
    const Row rows[] = {
        {"a topology in its feature dataset", named(new ContainedNameDouble(L"topo", 8, database, container)),
         L"C:\\d\\x.gdb/fds/topo"},
        {"a type-18 dataset's container object", named(new ContainedNameDouble(L"rep", 18, database, container)),
         L"C:\\d\\x.gdb/fds/rep"},
        {"a type without containers", named(new ContainedNameDouble(L"tbl", 10, database, container)),
         L"C:\\d\\x.gdb/tbl"},
        {"a raster with its own path", named(new ContainedNameDouble(L"dem", 12, database, {}, L"D:\\own\\dem.tif")),
         L"D:\\own\\dem.tif"},
        {"a raster without one", named(new ContainedNameDouble(L"dem", 12, database, {})), L"C:\\d\\x.gdb/dem"},
        {"a raster address", named(new ContainedNameDouble(L" https://r.test/a.tif", 12, database, {})),
         L" https://r.test/a.tif"},
        {"a mosaic's catalog item", named(new ContainedNameDouble(L"AMD_Mosaic_CAT\\RASTER.OBJECTID=3", 12, database, {})),
         L"C:\\d\\x.gdb/Mosaic\\RASTER.OBJECTID=3"},
        {"a catalog-like name elsewhere", named(new ContainedNameDouble(L"AMD_Mosaic_CATx\\RASTER.OBJECTID=3", 12, database, {})),
         L"C:\\d\\x.gdb/AMD_Mosaic_CATx\\RASTER.OBJECTID=3"},
        {"a bare L of a feature service", named(new ContainedNameDouble(L"L", 5, service, {})),
         L"https://h/rest/services/s/FeatureServer/"},
    };
    for (const Row& row : rows) {
        const auto [status, path] = PathOf(row.name.get());
        EXPECT_EQ(S_OK, status) << row.what;
        EXPECT_EQ(row.expected, path) << row.what;
    }
}

// A service layer name with its connection properties, opening to an object
// of the kind it names or not.
template <class Face>
class ServiceLayerDouble final : public platform::PlatformObject<Face, IName> {
public:
    // With opensToKind false the name still carries its properties but opens to a plain property
    // set; the last row needs this to fail although its layer name is good.
    ServiceLayerDouble(std::vector<std::pair<const wchar_t*, const wchar_t*>> properties, bool opensToKind)
        : properties_(std::move(properties)), opensToKind_(opensToKind)
    {
    }
    HRESULT put_ConnectionProperties(IPropertySet*) override { return E_NOTIMPL; }
    // Builds a new set at each call, so a caller that changes the set it got does not affect the
    // next answer.
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        ComPtr<IPropertySet> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, made));
        for (const auto& [key, value] : properties_)
            made->SetProperty(BString(key).get(), Variant::FromString(value).get());
        *properties = made.detach();
        return S_OK;
    }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(L"").copy_to(text); }
    HRESULT Open(IUnknown** object) override
    {
        ComPtr<IPropertySet> other;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, other));
        *object = opensToKind_ ? static_cast<IUnknown*>(static_cast<Face*>(this)) : other.detach();
        // Returning itself needs an extra reference for the caller. The other branch needs none,
        // since detach already passed its reference on.
        if (opensToKind_)
            this->AddRef();
        return S_OK;
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // What it opens to answers the kind's face (here: itself).
        if (opensToKind_ && (riid == IMapServiceConnection::iid || riid == ITileConnection::iid)) {
            // The this-> is needed because the base class depends on the template parameter, and
            // the compiler does not look for AddRef there otherwise.
            this->AddRef();
            *ppv = static_cast<Face*>(this);
            return S_OK;
        }
        return platform::PlatformObject<Face, IName>::QueryInterface(riid, ppv);
    }

private:
    ~ServiceLayerDouble() override = default;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> properties_;
    bool opensToKind_;
};

TEST_F(NameCatalogPathsTest, ServiceLayersByTheirLayerNameUnderTheirConnectionPath)
{
    using Map = ServiceLayerDouble<IWMSConnectionName>;
    using Tile = ServiceLayerDouble<IWMTSConnectionName>;
    // IName is the base that the map and the tile doubles have in common, so one lambda serves
    // both.
    const auto named = [](auto* made) { return ComPtr<IUnknown>::attach(static_cast<IName*>(made)); };
    struct Row {
        const char* what;
        ComPtr<IUnknown> name;
        HRESULT status;
        std::wstring expected;
    };
    // The connection path goes in front only when URL is a web address; with "local" it is ignored
    // and "Rivers" stands alone. The layer name "layers" and a missing one both give an empty path
    // with S_OK, so a caller cannot take S_OK to mean that there is a path.
    const Row rows[] = {
        {"a layer under its connection path",
         named(new Map({{L"LAYERNAME", L"Streets"}, {L"URL", L"https://m.test/wms"}, {L"CONNECTIONPATH", L"C:\\c\\m.wms"}},
                       true)),
         S_OK, L"C:\\c\\m.wms/Streets"},
        {"no address, no connection path",
         named(new Tile({{L"LAYERNAME", L"Rivers"}, {L"URL", L"local"}, {L"CONNECTIONPATH", L"C:\\c\\t.wmts"}}, true)),
         S_OK, L"Rivers"},
        {"the layer list itself", named(new Map({{L"LAYERNAME", L"layers"}}, true)), S_OK, L""},
        {"no layer named", named(new Tile({{L"URL", L"https://t.test"}}, true)), S_OK, L""},
        {"a name that opens to another kind", named(new Map({{L"LAYERNAME", L"Streets"}}, false)), E_FAIL, L""},
    };
    for (const Row& row : rows) {
        const auto [status, path] = PathOf(row.name.get());
        EXPECT_EQ(row.status, status) << row.what;
        EXPECT_EQ(row.expected, path) << row.what;
    }
}

// The text coverage.test is 13 characters long, and the test below swaps exactly that many for
// another address; a different host here needs the count changed there too.
constexpr char kCoverages[] = R"(<WCS_GDAL>
  <ServiceURL>https://coverage.test/wcs</ServiceURL>
  <Title>Terrain</Title>
  <CoverageName>DEM</CoverageName>
</WCS_GDAL>)";
constexpr char kMap[] = R"(<GDAL_WMS>
  <Service name="WMS"><ServerUrl>https://map.test/wms</ServerUrl></Service>
</GDAL_WMS>)";

TEST_F(NameCatalogPathsTest, ParsedCoveragesAndMapLayersGiveTheirPathsBack)
{
    ScopedFolder folder;
    // Another service's file first: the connection file is found by address.
    std::ofstream(folder.path() / "another.wcs", std::ios::binary)
        << std::string(kCoverages).replace(std::string(kCoverages).find("coverage.test"), 13, "other.test");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the parser reads it.
    std::ofstream(folder.path() / "elev.wcs", std::ios::binary) << kCoverages;
    std::ofstream(folder.path() / "roads.wms", std::ios::binary) << kMap;
    const std::wstring base = folder.path().wstring();
    const auto parser = New<WCSCatalogPathParser, IParseNameString>();

    ComPtr<IName> coverage;
    ASSERT_EQ(S_OK, parser->Parse(BString(base + L"\\elev.wcs\\Terrain\\DEM").get(), coverage.put()));
    // The way back is not the way in: the path parsed had the title Terrain between file and
    // coverage, and the path returned leaves it out and joins with "/".
    EXPECT_EQ((std::pair<HRESULT, std::wstring>{S_OK, base + L"\\elev.wcs/DEM"}), PathOf(coverage.get()));

    ComPtr<IName> layer;
    ASSERT_EQ(S_OK, parser->Parse(BString(base + L"/roads.wms/Layers/Streets").get(), layer.put()));
    // The map layer comes back as its bare name, without roads.wms in front, unlike the coverage
    // above.
    EXPECT_EQ((std::pair<HRESULT, std::wstring>{S_OK, L"Streets"}), PathOf(layer.get()));

    // A coverage whose connection file is gone has no path.
    std::filesystem::remove(folder.path() / "elev.wcs");
    // The name object is the same as before, so its path is looked up again at each call. The
    // other .wcs file is still in the folder but has a different address and must not be taken
    // instead.
    EXPECT_EQ(E_FAIL, PathOf(coverage.get()).first);
}

} // namespace
