// Whether catalog paths name existing data, on files GDAL writes, a project
// file with two maps and a group, a cloud storage connection file over a
// folder and tables of the thread's memory workspaces; and the map members
// of that project.
#include "dataelements/DEUtilitiesFixture.h"
#include "support/ElementDoubles.h"
#include "support/GdalLayers.h"
#include "support/GeoTiff.h"
#include "library/LibraryClasses.h"
#include "server/ClassFactory.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IParseNameString.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/CloudStorage.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// A project with two maps and one layout. Its order matters, because the listing test expects
// names in exactly this sequence. Town has a plain layer and a group whose only child is Lanes,
// which gives two levels of nesting. Relief exists only in the second map, so asking for it under
// Town tells a lookup inside one map from a lookup across the whole project. The data paths match
// the files the fixture writes beside the project.
constexpr char kProject[] = R"({"maps": [
  {"name": "Town", "path": "CIMPATH=map/town.json", "layers": [
    {"name": "Wells", "layerKind": "Feature", "data": "shapes/wells.shp"},
    {"name": "Transport", "kind": "group", "layers": [
       {"name": "Lanes", "layerKind": "Graphics"}]}]},
  {"name": "Übersicht", "path": "CIMPATH=map/overview.json", "layers": [
    {"name": "Relief", "layerKind": "Raster", "data": "dem.tif"}]}],
 "layouts": [{"name": "Poster", "path": "CIMPATH=layout/poster.json"}]})";

// Each test gets its own folder holding real data and a fresh utilities object. The storefound
// classes are registered in the constructor and unregistered in the destructor body, which runs
// before the members are destroyed.
class PathExistenceTest : public DEUtilitiesTest {
protected:
    PathExistenceTest()
    {
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        impl_ = Fresh();
        const std::string root = folder_.path().string();
        fs::create_directories(folder_.path() / "shapes");
        WriteLayers("ESRI Shapefile", root + "/shapes/wells.shp",
                    {{"wells", wkbPoint, {{"label", OFTString}}, {"POINT (1 2)"}}});
        WriteGeoTiff(folder_.path() / "dem.tif", GeoTiffGrid{});
        std::ofstream(folder_.path() / "Städte & Karten.vmnd") << kProject;
        // A folder whose name looks like a file. Nothing called band1 is created inside it, yet
        // the table below expects x.crf/band1 to exist, so that case rests on this folder alone.
        fs::create_directories(folder_.path() / "bucket" / "tiles" / "x.crf");
        // The content is no TIFF, so a store item has to be found by its presence and not by
        // opening it as a raster.
        std::ofstream(folder_.path() / "bucket" / "tiles" / "a.tif") << "not read";
        // The root is relative and means the bucket folder next to the connection file:
        // store.acs/tiles/a.tif leads to bucket/tiles/a.tif. The other file has no ROOT line and
        // so gives a connection that cannot be opened.
        std::ofstream(folder_.path() / "store.acs") << "ROOT=bucket\n";
        std::ofstream(folder_.path() / "broken.acs") << "no root here\n";
    }
    ~PathExistenceTest() override { StorefoundUnregisterClasses(); }

    // Joins with a forward slash whatever the platform, so a test path can mix separators. Cases
    // that need a backslash write it themselves.
    std::wstring In(std::wstring_view name) const { return folder_.path().wstring() + L"/" + std::wstring(name); }
    std::wstring Project() const { return In(L"Städte & Karten.vmnd"); }

    struct Answer {
        HRESULT status;
        VARIANT_BOOL exists;
    };
    // Asks the question with an optional type name. Without one, the call receives a null type,
    // which leaves the path to be judged on its own.
    Answer Exists(const std::wstring& path, const wchar_t* type = nullptr)
    {
        ComPtr<IGPDataType> named;
        if (type)
            named = TypeNamed(type);
        // Seven is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that leaves its
        // output unwritten matches no expected answer, even when it returns an error.
        VARIANT_BOOL exists = 7;
        const HRESULT status = impl_->CatalogPathExists(BString(path).get(), named.get(), &exists);
        return {status, exists};
    }

    // Declared before impl_, so the utilities object is destroyed first, while the folder object
    // is still there.
    ScopedFolder folder_;
    ComPtr<IDEUtilitiesImpl> impl_;
};

TEST_F(PathExistenceTest, AnswersForEveryKindOfPathCheapestTestFirst)
{
    const std::wstring project = Project();
    // A type can turn an existing path into a no: the shapes folder passes as DEFile but not as
    // DEUtilityNetwork. Leaving the store is tested with a target that is really there:
    // store.acs/../store.acs would step from bucket back to the connection file, so a no shows the
    // item was refused and not merely absent. An empty path is an error that still writes
    // VARIANT_FALSE, while a blank one is an ordinary no.
    const struct {
        const char* what;
        std::wstring path;
        const wchar_t* type;
        HRESULT status;
        VARIANT_BOOL exists;
    } cases[] = {
        {"existing folder, no type", folder_.path().wstring(), nullptr, S_OK, VARIANT_TRUE},
        {"existing folder as a file", In(L"shapes"), L"DEFile", S_OK, VARIANT_TRUE},
        {"existing folder is no utility network", In(L"shapes"), L"DEUtilityNetwork", S_OK, VARIANT_FALSE},
        {"a shapefile GDAL wrote", In(L"shapes/wells.shp"), nullptr, S_OK, VARIANT_TRUE},
        {"a missing shapefile is vetoed", In(L"shapes/roads.shp"), nullptr, S_OK, VARIANT_FALSE},
        {"a missing parser path is vetoed", In(L"missing.lyrx"), nullptr, S_OK, VARIANT_FALSE},
        {"a map of the project, any case", project + L"\\TOWN", nullptr, S_OK, VARIANT_TRUE},
        {"a map with a non-ASCII name", project + L"\\übersicht", nullptr, S_OK, VARIANT_TRUE},
        {"a layout of the project", project + L"\\poster", nullptr, S_OK, VARIANT_TRUE},
        {"a member of a map", project + L"\\Town\\wells", nullptr, S_OK, VARIANT_TRUE},
        {"a group of a map", project + L"\\Town\\Transport", nullptr, S_OK, VARIANT_TRUE},
        {"a member of another map", project + L"\\Town\\Relief", nullptr, S_OK, VARIANT_FALSE},
        {"a layout is no map of members", project + L"\\Poster\\Wells", nullptr, S_OK, VARIANT_FALSE},
        {"no such map", project + L"\\Nowhere", nullptr, S_OK, VARIANT_FALSE},
        {"https file address", L"https://example.com/data/a.csv", L"DEFile", S_OK, VARIANT_TRUE},
        {"https workspace address", L"HTTPS://example.com/folder", L"deworkspace", S_OK, VARIANT_TRUE},
        {"raster service address, never fetched", L"https://example.com/arcgis/rest/services/x/ImageServer",
         nullptr, S_OK, VARIANT_TRUE},
        {"a store file", In(L"store.acs/tiles/a.tif"), nullptr, S_OK, VARIANT_TRUE},
        {"a store folder", In(L"store.acs\\tiles"), nullptr, S_OK, VARIANT_TRUE},
        {"an item without an extension in a folder with one", In(L"store.acs/tiles/x.crf/band1"), nullptr, S_OK,
         VARIANT_TRUE},
        {"a missing store item", In(L"store.acs/tiles/b.tif"), nullptr, S_OK, VARIANT_FALSE},
        {"a store item leaving the root", In(L"store.acs/../store.acs"), nullptr, S_OK, VARIANT_FALSE},
        {"a store item with an absolute part", In(L"store.acs//etc/passwd"), nullptr, S_OK, VARIANT_FALSE},
        {"a connection file naming no root", In(L"broken.acs/tiles/a.tif"), nullptr, S_OK, VARIANT_FALSE},
        {"empty path", L"", nullptr, E_FAIL, VARIANT_FALSE},
        {"blank path names nothing", L"   ", nullptr, S_OK, VARIANT_FALSE},
    };
    for (const auto& c : cases) {
        const Answer answer = Exists(c.path, c.type);
        EXPECT_EQ(c.status, answer.status) << c.what;
        EXPECT_EQ(c.exists, answer.exists) << c.what;
    }
    VARIANT_BOOL unused = VARIANT_FALSE;
    EXPECT_EQ(E_POINTER, impl_->CatalogPathExists(BString(In(L"shapes")).get(), nullptr, nullptr));
    EXPECT_EQ(VARIANT_FALSE, unused);
}

// Makes an empty table in a workspace.
void MakeTable(IWorkspace* workspace, const wchar_t* name)
{
    // The field set stays empty, since only the table's name matters here. A failed ASSERT leaves
    // just this helper, so the calling test carries on.
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
    auto tables = QueryAs<IFeatureWorkspace>(workspace);
    ASSERT_TRUE(tables);
    ComPtr<ITable> table;
    ASSERT_EQ(S_OK, tables->CreateTable(BString(name).get(), fields.get(), table.put()));
}

// A table made in the thread's in-memory or memory workspace exists under
// that workspace's keyword, also when the path was asked before the table
// was made, and through the library's own list of catalog path parsers;
// the other keyword's workspace, a name not made and another thread's table
// do not hold it.
TEST_F(PathExistenceTest, TablesOfTheThreadsMemoryWorkspacesExistOnceMade)
{
    // Registered before the first OxCreateInstance of this class, here and in the worker thread,
    // and kept until the test ends.
    ScopedClass utilitiesClass(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
    ScopedCategoryClasses parsers(MakeGuid("{00000000-3C5E-4D81-A2F7-6B0E9D14C853}"));
    // Takes the parsers from the library's own class table, so one that is missing there makes the
    // memory paths below fail. A row's category list can hold null entries, hence the check before
    // the dereference.
    for (const CoclassDescription& row : LibraryClassDescriptions())
        for (const CATID* category : row.categories)
            if (category && *category == CATID_CatalogPathParsers)
                parsers.Register(CATID_CatalogPathParsers, [make = row.makeFactory] {
                    // The factory function was captured by value, so the callback does not depend
                    // on the loop's row.
                    auto factory = ComPtr<IClassFactory>::attach(make());
                    ComPtr<IUnknown> parser;
                    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IUnknown::iid, parser.put_void()));
                    return parser;
                });

    ComPtr<IGPUtilitiesImpl> utilities;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
    ComPtr<IWorkspace> inMemory, memory;
    ASSERT_EQ(S_OK, utilities.query<IGPUtilities4>()->GetInMemoryWorkspace(inMemory.put()));
    ASSERT_EQ(S_OK, utilities->GetMemoryWorkspace(memory.put()));
    // Asked on purpose before the table exists. The same path must answer yes further down, so a
    // remembered no would be caught.
    EXPECT_EQ(VARIANT_FALSE, Exists(L"memory\\t").exists) << "not made yet";
    MakeTable(inMemory.get(), L"points");
    MakeTable(memory.get(), L"t");

    // Capturing by reference is fine because join follows at once, and the main thread touches
    // nothing until the worker ends. The worker sees its own w but not t, which the main thread
    // has already made under the same keyword.
    std::thread([&] {
        ComPtr<IGPUtilitiesImpl> own;
        ComPtr<IWorkspace> workspace;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, own));
        ASSERT_EQ(S_OK, own->GetMemoryWorkspace(workspace.put()));
        MakeTable(workspace.get(), L"w");
        VARIANT_BOOL exists = VARIANT_FALSE;
        EXPECT_EQ(S_OK, Impl()->CatalogPathExists(BString(L"memory\\w").get(), nullptr, &exists));
        EXPECT_EQ(VARIANT_TRUE, exists) << "the worker's own table";
        EXPECT_EQ(S_OK, Impl()->CatalogPathExists(BString(L"memory\\t").get(), nullptr, &exists));
        EXPECT_EQ(VARIANT_FALSE, exists) << "the other thread's table";
        // The worker drops its own references first and then releases the per-thread state. This
        // has to run on the worker, as the main thread's later release covers only its own.
        workspace.reset();
        own.reset();
        factory_->ReleaseInstance();
        ReleaseThreadUtilities();
    }).join();

    // Keywords and table names ignore case, and either separator works. A keyword alone names the
    // workspace and exists, but it must be a whole path part: memoryt is not t in memory. The two
    // workspaces stay apart, so t and points are each found under one keyword only, and w was made
    // on the worker.
    const struct {
        const wchar_t* path;
        VARIANT_BOOL exists;
    } cases[] = {
        {L"memory\\t", VARIANT_TRUE},
        {L"MEMORY/t", VARIANT_TRUE},
        {L"in_memory\\points", VARIANT_TRUE},
        {L"In_Memory/POINTS", VARIANT_TRUE},
        {L"memory", VARIANT_TRUE},
        {L"in_memory", VARIANT_TRUE},
        {L"in_memory\\t", VARIANT_FALSE},
        {L"memory\\points", VARIANT_FALSE},
        {L"memory\\nothing", VARIANT_FALSE},
        {L"memory\\w", VARIANT_FALSE},
        {L"memoryt", VARIANT_FALSE},
    };
    for (const auto& c : cases) {
        const Answer answer = Exists(c.path);
        EXPECT_EQ(S_OK, answer.status) << std::wstring(c.path).c_str();
        EXPECT_EQ(c.exists, answer.exists) << std::wstring(c.path).c_str();
    }
    // Same order as in the worker: references go before the thread's utilities.
    inMemory.reset();
    memory.reset();
    utilities.reset();
    ReleaseThreadUtilities();
}

TEST_F(PathExistenceTest, TheStoreKeepsEveryItemBelowItsRoot)
{
    ComPtr<ICloudStorageConnection> connection;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CloudStorageConnection, nullptr, CLSCTX_ALL, ICloudStorageConnection::iid,
                                     connection.put_void()));
    ComPtr<IUnknown> none;
    // There is no store until a connection file has been opened.
    EXPECT_EQ(E_FAIL, connection->get_Store(none.put()));
    // The failed open must leave the object usable, because the next line opens a good file on the
    // same connection.
    EXPECT_TRUE(FAILED(connection->Open(BString(In(L"broken.acs")).get(), 0)));
    ASSERT_EQ(S_OK, connection->Open(BString(In(L"store.acs")).get(), 0));
    ComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, connection->get_Store(object.put()));
    auto store = QueryAs<ICloudStore>(object.get());
    ASSERT_TRUE(store);
    // An item that could lead outside the root is an error, not a no. For example,
    // tiles/../../store.acs climbs one level above bucket, where that file does exist. The folder
    // tiles is a valid item but no file, so it gives S_OK with VARIANT_FALSE. The length 13 counts
    // the 11 characters of tiles/a.tif, the embedded null and the x; cut at the null, the name
    // would match a real file and wrongly succeed.
    const struct {
        std::wstring item;
        HRESULT status;
        VARIANT_BOOL file;
    } cases[] = {
        {L"tiles/a.tif", S_OK, VARIANT_TRUE},
        {L"tiles\\a.tif", S_OK, VARIANT_TRUE},
        {L"tiles", S_OK, VARIANT_FALSE},
        {L"../store.acs", E_INVALIDARG, VARIANT_FALSE},
        {L"tiles/../../store.acs", E_INVALIDARG, VARIANT_FALSE},
        {L"/etc/passwd", E_INVALIDARG, VARIANT_FALSE},
        {L"\\etc\\passwd", E_INVALIDARG, VARIANT_FALSE},
        {L"C:\\x.tif", E_INVALIDARG, VARIANT_FALSE},
        {std::wstring(L"tiles/a.tif\0x", 13), E_INVALIDARG, VARIANT_FALSE},
        {L"", E_INVALIDARG, VARIANT_FALSE},
    };
    for (const auto& c : cases) {
        // Refused items must overwrite this value too, since every error row expects
        // VARIANT_FALSE.
        VARIANT_BOOL file = 7;
        EXPECT_EQ(c.status, store->FileExists(BString(c.item).get(), &file)) << c.item.c_str();
        EXPECT_EQ(c.file, file);
    }
    VARIANT_BOOL folder = VARIANT_FALSE;
    EXPECT_EQ(S_OK, store->FolderExists(BString(L"tiles").get(), &folder));
    EXPECT_EQ(VARIANT_TRUE, folder);
    EXPECT_EQ(E_POINTER, store->FolderExists(BString(L"tiles").get(), nullptr));
}

// Reads the names in array order. A null array or a failed count gives an empty list, and an
// element that is no definition or has no name becomes a question mark, so the later names keep
// their positions.
std::vector<std::wstring> NamesIn(IArray* array)
{
    std::vector<std::wstring> names;
    LONG count = 0;
    if (!array || FAILED(array->get_Count(&count)))
        return names;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        BString name;
        auto named = SUCCEEDED(array->get_Element(i, element.put())) ? QueryAs<ICIMDefinition>(element.get())
                                                                       : ComPtr<ICIMDefinition>();
        names.push_back(named && SUCCEEDED(named->get_Name(name.put())) ? std::wstring(name.view()) : L"?");
    }
    return names;
}

TEST_F(PathExistenceTest, AProjectListsItsMapMembersAndTheirDefinitionsTwoLevelsDeep)
{
    std::wstring project = Project();
    // Where the platform's folder path contains backslashes, this hands the project over with
    // forward slashes only.
    for (wchar_t& c : project)
        if (c == L'\\')
            c = L'/';
    ComPtr<IArray> members, definitions;
    // Members are the top-level entries of both maps, so Lanes is absent from them. Asking for
    // members as well adds the group's child to the definitions first; the walk through the maps
    // then adds Wells, Transport, Lanes and Relief, making five entries with Lanes twice.
    ASSERT_EQ(S_OK, impl_->GetProjectMapMembers(BString(project).get(), members.put(), definitions.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"Wells", L"Transport", L"Relief"}), NamesIn(members.get()));
    // The group's child once through its member and again through the maps.
    EXPECT_EQ((std::vector<std::wstring>{L"Lanes", L"Wells", L"Transport", L"Lanes", L"Relief"}),
              NamesIn(definitions.get()));

    // With no member array requested, the leading Lanes disappears and each definition is listed
    // once.
    ComPtr<IArray> onlyDefinitions;
    ASSERT_EQ(S_OK, impl_->GetProjectMapMembers(BString(project).get(), nullptr, onlyDefinitions.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"Wells", L"Transport", L"Lanes", L"Relief"}),
              NamesIn(onlyDefinitions.get()));

    // A non-null marker that is never dereferenced, showing that a failed call resets its output
    // to null. It is a raw pointer because a ComPtr would try to release the made-up address.
    IArray* stale = reinterpret_cast<IArray*>(0x1);
    EXPECT_TRUE(FAILED(impl_->GetProjectMapMembers(BString(In(L"missing.vmnd")).get(), &stale, nullptr)));
    EXPECT_EQ(nullptr, stale);
}

} // namespace
