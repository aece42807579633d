// The extension tables that choose a catalog path's road, the folder test
// for grids, and what the name caches record.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/PathExtensions.h"
#include "support/ElementDoubles.h"
#include "support/ScopedClass.h"

#include "elemfound/GPDataType.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GeoprocessingEnvironment.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// adjacent_find stops at the first neighbours that are not strictly ascending, so one check
// catches both a wrong order and a duplicate. As the ordering ignores case, ".tif" next to ".TIF"
// would count as a duplicate too. A new extension has to go in at its sorted place.
TEST(PathExtensionsTest, TablesAreSortedWithoutDuplicatesUnderTheirOrdering)
{
    const CaseInsensitiveLess less;
    EXPECT_TRUE(std::adjacent_find(kKnownDataExtensions.begin(), kKnownDataExtensions.end(),
                                   [&](auto a, auto b) { return !less(a, b); }) == kKnownDataExtensions.end());
    EXPECT_TRUE(std::adjacent_find(kParserExtensions.begin(), kParserExtensions.end(),
                                   [&](auto a, auto b) { return !less(a, b); }) == kParserExtensions.end());
    // A prefix sorts first; a view is never less than itself, and case
    // does not order.
    EXPECT_TRUE(less(L".xls", L".xlsx"));
    const std::wstring_view same = L".tif";
    EXPECT_FALSE(less(same, same));
    EXPECT_FALSE(less(L".TIF", L".tif"));
    EXPECT_FALSE(less(L".tif", L".TIF"));

    struct Row {
        const wchar_t* path;
        const wchar_t* extension;
    };
    // A closing separator is skipped, so "x.gdb\" still gives ".gdb", and the letter case is kept
    // as written. A dot in a folder name does not count, nor does one that starts the last part;
    // of several dots the last one decides.
    const Row rows[] = {
        {L"C:\\d\\x.gdb\\", L".gdb"}, {L"C:/d/roads.SHP", L".SHP"}, {L"C:\\d.x\\plain", L""},
        {L".hidden", L""},           {L"a.b.lyrx", L".lyrx"},     {L"", L""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::wstring_view(row.extension), ExtensionOfPath(row.path)) << row.path;
}

// The folders differ in what marks a grid: "grid" holds an .ADF file, "coverage" a folder called
// info, "flat" a plain file called INFO, and "hidden" only an .adf file whose name starts with a
// dot. The first two count as known data, the others do not.
class PathNamesTest : public DEUtilitiesTest {
protected:
    // The process id in the folder name keeps test processes that run at the same time apart.
    // Tests of one process share the name, so the destructor must remove the tree before the next
    // one builds it.
    PathNamesTest() : root_(fs::temp_directory_path() / ("de-names-" + std::to_string(::getpid())))
    {
        fs::create_directories(root_ / "grid");
        std::ofstream(root_ / "grid" / "w001001.ADF") << "grid";
        fs::create_directories(root_ / "coverage" / "info");
        std::ofstream(root_ / "coverage" / "info" / "arc.dir") << "dir";
        fs::create_directories(root_ / "flat");
        std::ofstream(root_ / "flat" / "INFO") << "a file, not a folder";
        fs::create_directories(root_ / "hidden");
        std::ofstream(root_ / "hidden" / ".x.adf") << "hidden";
    }
    ~PathNamesTest() override { fs::remove_all(root_); }
    std::wstring Path(const char* part) const { return (root_ / part).wstring(); }

    fs::path root_;
};

TEST_F(PathNamesTest, KnownDataPathsByExtensionAndByTheGridsAFolderHolds)
{
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    struct Row {
        std::wstring path;
        bool known;
    };
    // The extension of the last part decides, so "x.gdb" is known but "x.gdb\fc" is not. The
    // memory and arrow_table prefixes win over a known extension, as "memory\x.tif" shows. Paths
    // without an extension depend on what the folder on disk holds.
    const Row rows[] = {
        {L"C:\\d\\roads.SHP", true},      {L"C:\\d\\t.xlsx", true},     {L"C:\\d\\x.gdb\\fc", false},
        {L"C:\\d\\x.gdb", true},          {L"memory\\x.tif", false},    {L"IN_MEMORY\\t.shp", false},
        {L"arrow_table\\x.gpkg", false},  {L"C:\\d\\l.lyrx", false},    {L"C:\\d\\x.parquet", false},
        {Path("grid"), true},             {Path("coverage"), true},     {Path("flat"), false},
        {Path("hidden"), false},          {Path("missing"), false},     {L"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.known, object->IsKnownDataPath(row.path)) << row.path;

    // With revert parsing a folder is never looked into.
    GeoprocessingUtil::SetRevertParsing(true);
    // The object is made anew after the switch, so the checks below hold for one created while
    // revert parsing is on.
    impl.reset();
    impl = Fresh();
    EXPECT_FALSE(Object(impl.get())->IsKnownDataPath(Path("grid")));
    // The extension still decides, and this file does not have to exist.
    EXPECT_TRUE(Object(impl.get())->IsKnownDataPath(L"C:\\d\\dem.tif"));
}

TEST_F(PathNamesTest, ContainersOfPathsWithTheirDataTypes)
{
    // Registers the data types under the class ids for this test only. Their display names let the
    // rows below tell which type was chosen.
    ScopedClass workspace(MakeGuid("{DE546F38-3266-48D2-BFE8-61FA0BAEF5D1}"), DataTypeNamed(L"workspace"));
    ScopedClass featureDataset(MakeGuid("{B073022C-969E-4E42-BCB4-8CE637CA2332}"), DataTypeNamed(L"feature dataset"));
    ScopedClass folder(MakeGuid("{FE29B0ED-DECF-4A61-8ED0-BE233BFE376B}"), DataTypeNamed(L"folder"));
    // Makes "fds" a real folder, which is why its row expects the type "folder", while geodatabase
    // paths that exist only as text get theirs from the extensions.
    fs::create_directories(root_ / "data.gdb" / "fds");
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    struct Row {
        std::wstring path, container, type;
    };
    // Known data is its own container, as roads.shp and the grid folder show; otherwise the
    // container is the part above, so "x.gdb\fc" gives "x.gdb". A geodatabase inside another one
    // gets the type "feature dataset". A path that is neither known nor on disk is returned
    // unchanged and without a type.
    const Row rows[] = {
        {L"C:\\d\\x.gdb\\fc", L"C:\\d\\x.gdb", L"workspace"},
        {Path("data.gdb") + L"/fds/fc", Path("data.gdb") + L"/fds", L"folder"},
        {L"C:\\d\\x.gdb\\in.gdb\\fc", L"C:\\d\\x.gdb\\in.gdb", L"feature dataset"},
        {L"C:\\d\\roads.shp", L"C:\\d\\roads.shp", L"workspace"},
        {Path("grid"), Path("grid"), L"workspace"},
        {Path("flat"), Path("flat"), L"folder"},
        {L"C:\\nowhere\\plain", L"C:\\nowhere\\plain", L""},
        {L"memory\\t", L"memory", L""},
    };
    for (const Row& row : rows) {
        // Declared inside the loop, so a row without a type starts from null and its name stays
        // empty, matching the empty text in the table.
        ComPtr<IGPDataType> type;
        EXPECT_EQ(row.container, object->GetContainerPathAndType(row.path, type.put())) << row.path;
        BString name;
        if (type)
            type->get_DisplayName(name.put());
        EXPECT_EQ(row.type, name.view()) << row.path;
    }
    // The type may be left out; the container is still answered.
    EXPECT_EQ(L"C:\\d\\x.gdb", object->GetContainerPathAndType(L"C:\\d\\x.gdb\\fc", nullptr));
}

TEST(PathExtensionsTest, ParserExtensionsSendAPathToTheParsers)
{
    for (const wchar_t* path : {L"C:\\d\\m.lyrx", L"x.LYR", L"Database Servers\\s.wex", L"C:\\p\\city.vmnd"})
        EXPECT_TRUE(DEUtilities::IsParserExtension(path)) << path;
    // Only the extension of the last part counts: "C:\d.lyr\x" has it on a folder, and "lyrx" has
    // no dot.
    for (const wchar_t* path : {L"C:\\d\\x.shp", L"C:\\d.lyr\\x", L"", L"lyrx"})
        EXPECT_FALSE(DEUtilities::IsParserExtension(path)) << path;
}

TEST_F(PathNamesTest, NameCachesRecordListsAndMissesButNeverParquetPaths)
{
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    ComPtr<IArray> names;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, names));

    object->CacheNamesOfPath(L"C:\\d\\roads.shp", names.get());
    // ".parquet" in the middle of the path is enough to keep it out of the cache, so the count
    // below stays at one.
    object->CacheNamesOfPath(L"C:\\d\\t.parquet\\x", names.get());
    object->CacheNamesOfPath(L"C:\\d\\miss.tif", nullptr); // no-name caching is off
    EXPECT_EQ(1u, object->State().pathNames);
    EXPECT_EQ(0u, object->State().pathNoNames);

    // After this call misses are recorded; the same miss three lines earlier was not. The list
    // already held survives it, since its removal below still succeeds.
    ASSERT_EQ(S_OK, impl->ClearDatasetCache(100));
    object->CacheNamesOfPath(L"C:\\d\\miss.tif", nullptr);
    object->CacheNamesOfPath(L"C:\\D\\MISS.TIF", nullptr); // one key
    object->CacheNamesOfPath(L"C:\\d\\t.PARQUET", nullptr);
    EXPECT_EQ(1u, object->State().pathNoNames);
    // The path differs from the recorded one only in letter case, so it finds the same entry.
    EXPECT_TRUE(object->RemoveNamesOfPath(L"c:\\d\\Roads.shp"));
    EXPECT_EQ(0u, object->State().pathNames);

    // Revert parsing records nothing.
    GeoprocessingUtil::SetRevertParsing(true);
    // A new object is needed for the check, since the old one was made before the switch.
    impl.reset();
    impl = Fresh();
    Object(impl.get())->CacheNamesOfPath(L"C:\\d\\roads.shp", names.get());
    EXPECT_EQ(0u, Object(impl.get())->State().pathNames);
}

} // namespace

namespace {

TEST(PathExtensionsTest, ThePathTextAloneChoosesItsRoad)
{
    using Road = kavo::DEUtilities::PathRoad;
    struct Row {
        const wchar_t* path;
        Road road;
    };
    // Blanks around the path and separators at its end are ignored, and a path of nothing else has
    // no road. The memory test takes the whole first part, so "memoryfolder" is not memory. A
    // prefix is looked at before the extension: "memory\t.tif" goes to memory although .tif is
    // known data.
    const Row rows[] = {
        {L"", Road::None},
        {L"  /  ", Road::None},
        {L"\t\\", Road::None},
        {L"memory\\t.tif", Road::Memory},
        {L"IN_MEMORY", Road::Memory},
        {L"memoryfolder\\t.tif", Road::KnownData},
        {L"https://h/s/FeatureServer/0", Road::Service},
        {L"CIMDATA=<x/>", Road::Portal},
        {L"Database Connections\\c.zor\\t", Road::Root},
        {L" C:\\d\\m.LYRX ", Road::Parsers},
        {L"C:/d/x.gdb/", Road::KnownData},
        {L"C:\\d\\t.parquet", Road::Other},
        {L"C:\\d.tif\\plain", Road::Other},
        // The extension as the tree folds it: a long s is an "s", a Kelvin
        // sign a "k"; a NUL, a unit past ASCII, a part that is only its
        // dot and an extension past 16 units are in no table.
        {L"C:\\d\\x.\u017FHP", Road::KnownData},
        {L"C:\\d\\x.\u212Amz", Road::KnownData},
        {L"C:\\d\\x.sh\u00E9", Road::Other},
        {L"C:\\d\\.shp", Road::Other},
        {L"C:\\d\\a..shp", Road::KnownData},
        {L"C:\\d\\x.knowledgegraphs", Road::Other},
        {L"C:\\d\\x.KNOWLEDGEGRAPH", Road::KnownData},
        {L"C:\\d\\x.", Road::Other},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.road, kavo::DEUtilities::ClassifyPathText(row.path)) << row.path;
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL and what follows it. Passed as a plain pointer, as in the table,
    // the second text would end before the NUL and read as "x.shp", which is known data.
    EXPECT_EQ(Road::Other, kavo::DEUtilities::ClassifyPathText(L"C:\\d\\x.sh\0p"sv));
    EXPECT_EQ(Road::Other, kavo::DEUtilities::ClassifyPathText(L"C:\\d\\x.shp\0"sv));
}

} // namespace
