// Deleting shapefiles and dBASE tables of a folder that GDAL wrote: the
// table's files and side files go, its neighbours and what a link of its
// name points to stay, and the deleted table gives no more rows.
#include "StorefoundFixture.h"

#include "storefound/StorefoundTypes.h"
#include "support/GdalLayers.h"

#include <algorithm>
#include <fstream>
#include <set>

using namespace storefound_test;

namespace {

namespace fs = std::filesystem;

// Builds a "shapes" folder with two shapefiles, a dBASE table and look-alike files, and lists it
// so that tests can compare what is there before and after a delete.
class ShapefilePartsTest : public StorefoundTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since folder_ is used right after it.
        StorefoundTest::SetUp();
        fs::create_directories(folder_ / "shapes");
        using kavo::testing::WriteLayers;
        WriteLayers("ESRI Shapefile", Utf8Path("shapes/roads.shp"),
                    {{"roads", wkbLineString, {{"kind", OFTString}}, {"LINESTRING (0 0,1 1)"}}});
        // "roads2" starts with the same letters as "roads", so a delete that matched names without
        // the dot would take this neighbour too.
        WriteLayers("ESRI Shapefile", Utf8Path("shapes/roads2.shp"),
                    {{"roads2", wkbLineString, {{"kind", OFTString}}, {"LINESTRING (2 2,3 3)"}}});
        WriteLayers("ESRI Shapefile", Utf8Path("shapes/notes.dbf"), {{"notes", wkbNone, {{"text", OFTString}}, {}}});
        // Side files of other programs, and files that only look like them.
        for (const char* name : {"roads.sbn", "roads.SBX", "roads.shp.xml", "roads.txt", "roads.shp.bak", "Roads.qix"})
            std::ofstream(folder_ / "shapes" / name) << "x";
        // A directory with a side file's name, which must survive. It stands beside the file
        // roads.SBX, as roads.qix does beside Roads.qix, so this setup needs a file system that
        // tells case apart.
        fs::create_directory(folder_ / "shapes" / "roads.sbx");
        std::ofstream(folder_ / "kept.qix") << "outside";
        // The link lies in the folder but its target lies outside: deleting the table must remove
        // the link and leave kept.qix.
        fs::create_symlink(folder_ / "kept.qix", folder_ / "shapes" / "roads.qix");
    }

    // Lists names only, so a link counts by its own name whatever it points to.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / "shapes"))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Opens the workspace anew on each call, so a table opened after a delete is looked up in a
    // new workspace object. The result is null if the workspace does not open.
    ComPtr<ITable> Table(const wchar_t* name)
    {
        auto workspace = Open(CLSID_ShapefileWorkspaceFactory, Path(L"shapes"));
        ComPtr<ITable> table;
        if (workspace) {
            EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(name).get(), table.put()));
        }
        return table;
    }
};

TEST_F(ShapefilePartsTest, AShapefileGoesWithItsSideFilesOnly)
{
    const std::set<std::string> before = Files();
    // Makes sure the main parts exist first; otherwise their absence after the delete would prove
    // nothing.
    for (const char* part : {"roads.shp", "roads.shx", "roads.dbf", "roads.prj"})
        ASSERT_EQ(1u, before.count(part)) << part;
    auto table = Table(L"roads");
    ASSERT_TRUE(table);
    ComPtr<ICursor> reading;
    // The cursor is opened before the delete and read after it, to see that it does not go on
    // giving rows.
    ASSERT_EQ(S_OK, table->Search(nullptr, VARIANT_FALSE, reading.put()));

    ASSERT_EQ(S_OK, table.query<IDataset>()->Delete());

    std::set<std::string> left;
    // rfind with position 0 tests whether the name starts with "roads.". Names that do not, such
    // as roads2.shp and Roads.qix, stay, as do the three exceptions. roads.SBX is expected to go:
    // case is ignored in the extension but counts in the table's name.
    for (const std::string& name : before)
        if (name.rfind("roads.", 0) != 0 || name == "roads.txt" || name == "roads.shp.bak" || name == "roads.sbx")
            left.insert(name);
    EXPECT_EQ(left, Files());
    EXPECT_TRUE(fs::exists(folder_ / "kept.qix"));
    EXPECT_TRUE(fs::is_directory(folder_ / "shapes" / "roads.sbx"));
    // The deleted table and its cursor find no rows.
    ComPtr<IRow> row;
    EXPECT_NE(S_OK, reading->NextRow(row.put()));
    EXPECT_FALSE(row);
    EXPECT_FALSE(Table(L"roads2") == nullptr);
}

TEST_F(ShapefilePartsTest, ADbaseTableGoesAndATextTableGoesWithItsTypes)
{
    auto table = Table(L"notes");
    ASSERT_TRUE(table);
    ASSERT_EQ(S_OK, table.query<IDataset>()->Delete());
    // Here a result of 0 would mean the name starts with "notes.", so no file of the table may be
    // left.
    for (const std::string& name : Files())
        EXPECT_NE(0u, name.rfind("notes.", 0)) << name;
    EXPECT_EQ(1u, Files().count("roads.dbf"));

    // A text table goes with its ".csvt"; other files of its name stay.
    std::ofstream(folder_ / "points.csv") << "x,y\n1,2\n";
    std::ofstream(folder_ / "points.csvt") << "\"Integer\",\"Integer\"\n";
    std::ofstream(folder_ / "points.txt") << "x\n";
    // This workspace is opened on the outer folder, and its table is named with the extension,
    // unlike "roads" and "notes" above.
    auto texts = Open(CLSID_TextFileWorkspaceFactory, folder_.wstring());
    ComPtr<ITable> points;
    ASSERT_EQ(S_OK, texts.query<IFeatureWorkspace>()->OpenTable(BString(L"points.csv").get(), points.put()));
    EXPECT_EQ(S_OK, points.query<IDataset>()->Delete());
    EXPECT_FALSE(fs::exists(folder_ / "points.csv"));
    EXPECT_FALSE(fs::exists(folder_ / "points.csvt"));
    EXPECT_TRUE(fs::exists(folder_ / "points.txt"));
}

} // namespace
