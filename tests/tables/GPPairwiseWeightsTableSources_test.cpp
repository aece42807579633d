/*
 * Checks how a pairwise comparison table reads itself from a text file, a CSV or dbf table or a
 * geodatabase table, and which status it ends with: 1 to 4 for the source read, negative for a
 * refusal. The tests write sources with GDAL or as raw bytes into a temporary folder and give the
 * table the path as its text. Where the table first holds P over Q 2, the result tells a refusal
 * that keeps the contents from one that empties them. Workspace settings outlive a test, so
 * TearDown clears them.
 */
#include "PairwiseFixture.h"

#include "framework/GPEnvironment.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/ValueProbes.h"
#include "tables/GPPairwiseWeightsTableSources.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "values/GPString.h"
#include "veltraxis/IGPEnvironment.h"

#include <gdal.h>
#include <ogr_api.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace pairwise_test {
namespace {

namespace fs = std::filesystem;
using kavo::testing::New;

struct Column {
    const char* name;
    OGRFieldType type;
};
using Row = std::vector<const char*>;

// The layout of a table of comparisons: the columns and the rows, a null
// cell left unset.
struct Layout {
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// The table the comparisons A over B 3, A over C 5, B over C 2 make, with
// weights; B's cell of A is the text "1/3".
Layout PartTable()
{
    // Cells are given as text and OGR converts them to the type of their column. Column A is a
    // string column so that "1/3" reaches the file as written.
    return {{{"Variables", OFTString}, {"A", OFTString}, {"B", OFTReal}, {"C", OFTReal}, {"Weights", OFTReal}},
            {{"A", "1", "3", "5", "0.6"}, {"B", "1/3", "1", "2", "0.3"}, {"C", "0.2", "0.5", "1", "0.1"}}};
}

// Writes the layout as the only layer of a new dataset of the driver.
void WriteWithGdal(const char* driver, const std::string& path, const char* layerName, const Layout& layout)
{
    GDALAllRegister();
    GDALDriverH made = GDALGetDriverByName(driver);
    ASSERT_NE(made, nullptr);
    GDALDatasetH dataset = GDALCreate(made, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, layerName, nullptr, wkbNone, nullptr);
    ASSERT_NE(layer, nullptr);
    for (const Column& column : layout.columns) {
        OGRFieldDefnH field = OGR_Fld_Create(column.name, column.type);
        // The layer keeps its own copy of the definition, so the handle is destroyed here. TRUE
        // lets the driver adjust a field it cannot create exactly.
        ASSERT_EQ(OGR_L_CreateField(layer, field, TRUE), OGRERR_NONE);
        OGR_Fld_Destroy(field);
    }
    for (const Row& row : layout.rows) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        for (std::size_t i = 0; i < row.size(); ++i)
            if (row[i])
                OGR_F_SetFieldString(feature, static_cast<int>(i), row[i]);
        ASSERT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
        OGR_F_Destroy(feature);
    }
    // Closing writes out what the driver still buffers, so the table must not be read before this.
    GDALClose(dataset);
}

// The three table kinds: how GDAL writes one named "weights", the text that
// names it, the table name the error argument shows and the status it
// reads with.
struct TableKind {
    const char* label;
    const char* driver;
    const char* file;
    const wchar_t* text;
    // Differs from the text only for the geodatabase, where "w.gdb/weights" is shown as "weights".
    const wchar_t* tableName;
    LONG status;
};
const TableKind kKinds[] = {
    {"csv", "CSV", "weights.csv", L"weights.csv", L"weights.csv", 4},
    {"dbf", "ESRI Shapefile", "weights.dbf", L"weights.dbf", L"weights.dbf", 3},
    {"gdb", "OpenFileGDB", "w.gdb", L"w.gdb/weights", L"weights", 2},
};

class PairwiseSourceTest : public PairwiseTest {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running side by side apart, the counter the tests
        // within one program.
        folder_ = fs::temp_directory_path() / ("pairwise-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // The settings are shared by the whole process; a workspace left behind would point later
        // tests at a deleted folder.
        HostSettings()->RemoveAll();
        GeoprocessorSettings()->RemoveAll();
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    // An empty name adds just a separator, so Path("") + L"weights.csv" is a full path.
    std::wstring Path(const std::string& name) const { return (folder_ / name).wstring(); }
    std::string Utf8Path(const std::string& name) const { return (folder_ / name).string(); }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    static ComPtr<IGPEnvironmentManager> HostSettings()
    {
        ComPtr<IAppHostFactory> hosts;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_AppHostFactory, hosts));
        ComPtr<IUnknown> host;
        EXPECT_EQ(S_OK, hosts->GetAppHost(host.put()));
        return QueryAs<IGPEnvironmentManager>(host.get());
    }
    static ComPtr<IGPEnvironmentManager> GeoprocessorSettings()
    {
        // A new geoprocessor is made at each call, so a setting made through one has to be visible
        // to the table's lookup and to the RemoveAll of TearDown.
        ComPtr<IGeoProcessor> geoprocessor;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GeoProcessor, geoprocessor));
        ComPtr<IGPEnvironmentManager> environments;
        EXPECT_EQ(S_OK, geoprocessor->GetEnvironments(environments.put()));
        return environments;
    }
    // A setting of that name whose value is a string of the text.
    static void Set(IGPEnvironmentManager* environments, const wchar_t* name, const std::wstring& text)
    {
        auto environment = New<kavo::GPEnvironment, IGPEnvironment>();
        auto value = New<kavo::GPString, IGPString>();
        ASSERT_EQ(S_OK, value->put_Value(BString(text).get()));
        ASSERT_EQ(S_OK, environment->put_Name(BString(name).get()));
        ASSERT_EQ(S_OK, environment->putref_Value(QueryAs<IGPValue>(value.get()).get()));
        ASSERT_EQ(S_OK, environments->AddEnvironment(environment.get()));
    }

    fs::path folder_;
};

TEST_F(PairwiseSourceTest, TablesOfEachKindGiveTheirComparisonsOrTheirStatus)
{
    struct Case {
        const char* label;
        Layout layout;
        LONG status; // 1: the kind's own status
        const wchar_t* variables;
        const wchar_t* comparisons;
        bool namesTable;
    };
    // The changed cell is C's cell of A, below the diagonal. The expected comparisons are the
    // cells above it, so status -3 shows that the lower half is read too. Column A being text, the
    // "x" arrives unconverted.
    Layout letter = PartTable();
    letter.rows[2][1] = "x";
    Layout unnamed = PartTable();
    unnamed.columns[0].name = "Names";
    // Four rows against the three comparison columns A, B and C; the opposite case, two rows, is
    // read and leaves C out.
    Layout longer = PartTable();
    longer.rows.push_back({"D", "1", "1", "1", "0"});
    Layout repeated = PartTable();
    repeated.rows[2][0] = "A";
    Layout blank = PartTable();
    blank.rows[1][0] = nullptr;
    Layout shorter = PartTable();
    shorter.rows.pop_back();
    // Statuses -3 and -4 empty the table. Status -5 keeps P over Q 2 and is the one here that sets
    // the error argument, to the table's name.
    const Case cases[] = {
        {"the comparisons", PartTable(), 1, L"A 1 0.6; B 1 0.3; C 1 0.1", L"A B 3; A C 5; B C 2", false},
        {"fewer rows", shorter, 1, L"A 1 0.6; B 1 0.3", L"A B 3", false},
        {"a letter", letter, -3, L"", L"", false},
        {"a repeated name", repeated, -4, L"", L"", false},
        {"no Variables", unnamed, -5, L"P 1 1; Q 1 1", L"P Q 2", true},
        {"more rows than columns", longer, -5, L"P 1 1; Q 1 1", L"P Q 2", true},
        {"an empty name", blank, -5, L"P 1 1; Q 1 1", L"P Q 2", true},
    };
    for (const TableKind& kind : kKinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.label) + ": " + c.label);
            std::error_code error;
            // The same path is written again for each case, and a geodatabase is a folder, hence
            // remove_all.
            fs::remove_all(folder_ / kind.file, error);
            WriteWithGdal(kind.driver, Utf8Path(kind.file), "weights", c.layout);
            auto table = TableOf(L"Variables P Q 2");
            EXPECT_EQ(c.status == 1 ? kind.status : c.status, Read(table.get(), Path("") + kind.text));
            EXPECT_EQ(c.variables, Variables(table.get()));
            EXPECT_EQ(c.comparisons, Comparisons(table.get()));
            EXPECT_EQ(c.namesTable ? kind.tableName : L"", ErrorArgument(table.get()));
        }
}

TEST_F(PairwiseSourceTest, ANonTextNameCellIsReadAsText)
{
    Layout numbered = PartTable();
    // A dbf file stores the type of its columns, unlike a CSV file, so the names 7, 8 and 9 really
    // come back as integers.
    numbered.columns[0] = {"Variables", OFTInteger};
    numbered.rows = {{"7", "1", "3", "5", "0.6"}, {"8", "1/3", "1", "2", "0.3"}, {"9", "0.2", "0.5", "1", "0.1"}};
    WriteWithGdal("ESRI Shapefile", Utf8Path("weights.dbf"), "weights", numbered);
    auto table = TableOf(Path("weights.dbf"));
    EXPECT_EQ(3, Status(table.get()));
    EXPECT_EQ(L"7 8 3; 7 9 5; 8 9 2", Comparisons(table.get()));
}

TEST_F(PairwiseSourceTest, FilesAreReadByTheirExtension)
{
    struct Case {
        const char* file;
        std::string bytes;
        LONG status;
        const wchar_t* comparisons;
    };
    // A text file gives status 1 whether it holds the text form or a grid. A leading byte order
    // mark is skipped, and bytes that are not UTF-8, such as a lone C4, give -2. The extension
    // decides before the contents do: the valid text in sheet.xls still gives -6.
    const Case cases[] = {
        {"form.txt", "Variables A B 3", 1, L"A B 3"},
        {"bom.txt", "\xEF\xBB\xBFVariables A B 3;\r\nA C 5;\r\nB C 1/2\r\n", 1, L"A B 3; A C 5; B C 0.5"},
        {"grid.txt", "Variables,A,B\nA,1,3\nB,1/3,1\n", 1, L"A B 3"},
        {"utf8.txt", "Variables \xC3\x84 B 3", 1, L"\u00C4 B 3"},
        {"latin1.txt", "Variables \xC4 B 3", -2, L"P Q 2"},
        {"empty.txt", "", -2, L"P Q 2"},
        {"onlybom.txt", "\xEF\xBB\xBF", -2, L"P Q 2"},
        {"bad.txt", "Variables A A 3", -4, L""},
        // Words the text driver takes for a header of no rows.
        {"words.txt", "Variables A B x", -3, L""},
        {"sheet.xls", "Variables A B 3", -6, L"P Q 2"},
        {"noextension", "Variables A B 3", -6, L"P Q 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(c.file, c.bytes);
        auto table = TableOf(L"Variables P Q 2");
        EXPECT_EQ(c.status, Read(table.get(), Path(c.file)));
        EXPECT_EQ(c.comparisons, Comparisons(table.get()));
    }
    // A path of no file, or a folder of no known kind.
    auto table = TableOf(L"Variables P Q 2");
    // A known extension without a file gives -2, a path without a known extension -6. Both keep
    // the contents, so one check after the two is enough.
    EXPECT_EQ(-2, Read(table.get(), Path("missing.csv")));
    EXPECT_EQ(-6, Read(table.get(), Path("")));
    EXPECT_EQ(L"P Q 2", Comparisons(table.get()));
}

TEST_F(PairwiseSourceTest, ATextFilePastTheCapIsNotRead)
{
    // Lines of blanks after a comparison, to the cap and one byte past it.
    std::string bytes = "Variables A B 3;\n";
    const std::string line = std::string(1023, ' ') + "\n";
    // Whole lines of 1024 bytes are added while they fit and resize fills the rest. With a cap of
    // 4096 that would be 17 + 3 * 1024 = 3089 bytes, then 1007 blanks.
    while (bytes.size() + line.size() <= kavo::kMaxPairwiseTextFileBytes)
        bytes += line;
    bytes.resize(kavo::kMaxPairwiseTextFileBytes, ' ');
    WriteFile("large.txt", bytes);
    EXPECT_EQ(1, Status(TableOf(Path("large.txt")).get()));
    WriteFile("large.txt", bytes + " ");
    EXPECT_EQ(-2, Status(TableOf(Path("large.txt")).get()));
}

TEST_F(PairwiseSourceTest, BareNamesAreFoundThroughTheWorkspaceSettings)
{
    WriteWithGdal("CSV", Utf8Path("weights.csv"), "weights", PartTable());
    fs::create_directories(folder_ / "other");
    // The layer has a name of its own, so finding "gdbweights" cannot be a hit on weights.csv in
    // the same folder.
    WriteWithGdal("OpenFileGDB", Utf8Path("w.gdb"), "gdbweights", PartTable());

    // Without settings, or settings that do not hold it, a name is no file.
    EXPECT_EQ(-2, Status(TableOf(L"weights.csv").get()));
    // One folder exists but is empty, the other does not exist; neither may end the search with
    // anything but -2.
    Set(HostSettings().get(), L"workspace", Path("other"));
    Set(HostSettings().get(), L"scratchWorkspace", Path("nowhere"));
    EXPECT_EQ(-2, Status(TableOf(L"weights.csv").get()));

    // The geoprocessor's settings come after the host's.
    Set(GeoprocessorSettings().get(), L"scratchWorkspace", Path(""));
    auto found = TableOf(L"weights.csv");
    EXPECT_EQ(4, Status(found.get()));
    EXPECT_EQ(L"A B 3; A C 5; B C 2", Comparisons(found.get()));

    // A file geodatabase holds the name when it opens a table of it.
    Set(HostSettings().get(), L"scratchWorkspace", Path("w.gdb"));
    EXPECT_EQ(2, Status(TableOf(L"gdbweights").get()));
    // A bare name found nowhere gives -2, unlike the -6 of a full path without an extension.
    EXPECT_EQ(-2, Status(TableOf(L"nothere").get()));
    // The text form stays the text form.
    EXPECT_EQ(0, Status(TableOf(L"Variables A B 3").get()));
}

} // namespace
} // namespace pairwise_test
