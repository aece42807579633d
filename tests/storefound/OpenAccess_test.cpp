// How workspaces and tables open their files: for reading only until the
// first edit, and failures that name their cause.
#include "StorefoundFixture.h"

#include "storefound/StorefoundTypes.h"
#include "support/GdalLayers.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace storefound_test;

namespace {

namespace fs = std::filesystem;

// The files under a folder that the process holds open for writing.
std::vector<std::string> WritableOpenFiles(const fs::path& folder)
{
    // Uses the descriptor lists under /proc/self, so it works on Linux and sees just this process,
    // including files that GDAL opened inside it.
    std::vector<std::string> writable;
    std::error_code error;
    // The links under /proc lead to resolved paths, so the folder is resolved too. The slash at
    // the end keeps a folder a from matching files in a neighbour named ab.
    const std::string prefix = fs::canonical(folder, error).string() + "/";
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        // Sockets, pipes and the like have targets that do not start with the folder. A descriptor
        // that was closed since the listing gives an error and is passed over as well.
        if (error || !target.starts_with(prefix))
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        std::string flags;
        // The file consists of names and values, such as "pos: 0" and "flags: 0100002". The loop
        // reads them in pairs and stops with the value of flags still in the variable.
        while (info >> key >> flags && key != "flags:") {
        }
        // The flags are written in octal, and the mask leaves the access mode. 0100002 gives 2,
        // which is O_RDWR and counts as writable; 0100000 gives 0, which is O_RDONLY. Write-only
        // files are caught by the same comparison.
        if ((std::stoul(flags, nullptr, 8) & O_ACCMODE) != O_RDONLY)
            writable.push_back(target);
    }
    return writable;
}

// One storage kind for the test below. Where the workspace is a folder, the file that is written
// and the path that is opened differ: roads.shp is written, the test folder is opened, and the
// table roads is found in it.
struct AccessCase {
    // Becomes part of the test's name, where GoogleTest allows only letters, digits and
    // underscores.
    const char* label;
    const char* driver;
    const char* file;      // what GDAL writes
    OGRwkbGeometryType geometry;
    const CLSID* factory;
    const wchar_t* opened; // the workspace path, relative to the test folder
    bool database;         // tables share the workspace's dataset
};

class OpenAccessTest : public StorefoundTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(OpenAccessTest, ReadingOpensReadOnlyAndTheFirstEditOpensForUpdate)
{
    const AccessCase& c = GetParam();
    std::vector<const char*> shapes;
    // A table without geometry gets no shape texts; one row is expected from it all the same when
    // it is read below.
    if (c.geometry != wkbNone)
        shapes = {"POINT (1 2)"};
    kavo::testing::WriteLayers(c.driver, Utf8Path(c.file), {{"roads", c.geometry, {{"label", OFTString}}, shapes}});
    ComPtr<IWorkspace> workspace = Open(*c.factory, Path(c.opened));
    ASSERT_TRUE(workspace);
    auto tables = workspace.query<IFeatureWorkspace>();
    ComPtr<ITable> table;
    ComPtr<ITable> other;
    ASSERT_EQ(tables->OpenTable(BString(L"roads").get(), table.put()), S_OK);
    // The same table is opened a second time before any edit, to see later what becomes of a
    // reader when another table object switches to update.
    ASSERT_EQ(tables->OpenTable(BString(L"roads").get(), other.put()), S_OK);
    EXPECT_EQ(ReadAll(table.get()).size(), 1u);
    // Checked after the rows were read and not just after opening, so an open for update made by
    // the reading itself would be noticed too.
    EXPECT_EQ(WritableOpenFiles(folder_), std::vector<std::string>());

    LONG label = -1;
    ASSERT_EQ(table->FindField(BString(L"label").get(), &label), S_OK);
    ASSERT_GT(label, 0);
    StoreRow(table.get(), {{label, Variant::FromString(L"new")}});
    // The kinds keep different files open, so the test asks for some writable file and not for a
    // certain one.
    EXPECT_FALSE(WritableOpenFiles(folder_).empty());
    const auto rows = ReadAll(table.get());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[1][static_cast<std::size_t>(label)] == Variant::FromString(L"new"));
    // A table of the same dataset reads on through the updated one.
    if (c.database) {
        // The reader opened before the edit has to count both rows, the one GDAL wrote and the one
        // just stored. Tables in a folder have datasets of their own, so nothing is asked of them
        // here.
        LONG count = 0;
        EXPECT_EQ(other->RowCount(nullptr, &count), S_OK);
        EXPECT_EQ(count, 2);
    }
}

// The lambda names the tests by their label, so a failure shows at once which storage kind it
// belongs to.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenAccessTest,
    ::testing::Values(
        AccessCase{"FileGdb", "OpenFileGDB", "d.gdb", wkbNone, &CLSID_FileGDBWorkspaceFactory, L"d.gdb", true},
        AccessCase{"GeoPackage", "GPKG", "d.gpkg", wkbPoint, &CLSID_SqlWorkspaceFactory, L"d.gpkg", true},
        AccessCase{"Shapefile", "ESRI Shapefile", "roads.shp", wkbPoint, &CLSID_ShapefileWorkspaceFactory, L"", false},
        AccessCase{"Dbase", "ESRI Shapefile", "roads.dbf", wkbNone, &CLSID_ShapefileWorkspaceFactory, L"", false},
        AccessCase{"Csv", "CSV", "roads.csv", wkbNone, &CLSID_TextFileWorkspaceFactory, L"", false}),
    [](const auto& test) { return std::string(test.param.label); });

using OpenFailureTest = StorefoundTest;

// Each failed open says why: nothing there, no right to read it, nothing of
// the kind there (a folder, a pipe, another format), or a file of the kind
// that cannot be read. A pipe is never opened, so nothing waits on it.
TEST_F(OpenFailureTest, FailedOpensNameTheirCause)
{
    const std::vector<kavo::testing::LayerSpec> roads = {
        {"roads", wkbPoint, {{"label", OFTString}}, {"POINT (1 2)", "POINT (3 4)"}}};
    kavo::testing::WriteLayers("GPKG", Utf8Path("whole.gpkg"), roads);
    kavo::testing::WriteLayers("ESRI Shapefile", Utf8Path("noindex.shp"), roads);
    kavo::testing::WriteLayers("MapInfo File", Utf8Path("mapinfo.tab"), roads);
    // Without its index the shapefile is still recognised but cannot be read, so opening it as a
    // table must report damage and not a missing file.
    fs::remove(Utf8Path("noindex.shx"));
    {
        std::ifstream whole(Utf8Path("whole.gpkg"), std::ios::binary);
        // The first 8192 bytes keep the header that marks the file as a database, while the pages
        // behind them are gone. That separates damage from empty.gpkg, which has no header at all
        // and counts as the wrong kind.
        std::string head(8192, '\0');
        whole.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(Utf8Path("cut.gpkg"), std::ios::binary) << head;
    }
    std::ofstream(Utf8Path("empty.gpkg")).close();
    std::ofstream(Utf8Path("locked.csv")) << "a,b\n1,2\n";
    ::chmod(Utf8Path("locked.csv").c_str(), 0);
    fs::create_directory(Utf8Path("folder.csv"));
    fs::create_directory(Utf8Path("folder.gpkg"));
    ASSERT_EQ(::mkfifo(Utf8Path("pipe.csv").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(Utf8Path("pipe.gpkg").c_str(), 0600), 0);
    // Pipes beside a table, among the files GDAL reads with it.
    fs::copy_file(Utf8Path("noindex.shp"), Utf8Path("piped.shp"));
    // The .shp beside it is a regular file, so looking at the named file alone would not be
    // enough: GDAL would open the .dbf too and wait for a writer. The .csvt below does the same to
    // a text table.
    ASSERT_EQ(::mkfifo(Utf8Path("piped.dbf").c_str(), 0600), 0);
    std::ofstream(Utf8Path("typed.csv")) << "a,b\n1,2\n";
    ASSERT_EQ(::mkfifo(Utf8Path("typed.csvt").c_str(), 0600), 0);
    // Permissions do not bind the superuser.
    const bool permissionsBind = ::geteuid() != 0;

    struct Case {
        const CLSID* factory;
        std::wstring workspace;
        const wchar_t* table; // none: the workspace's open is the one
        HRESULT status;
    };
    const HRESULT missing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // The factory matters as much as the file. noindex.shp is the wrong kind as a workspace,
    // because shapefile workspaces are folders, and damaged when it is opened as a table in its
    // folder. whole.gpkg is a sound file but the wrong kind for the geodatabase factory.
    const Case cases[] = {
        {&CLSID_SqlWorkspaceFactory, Path(L"absent.gpkg"), nullptr, missing},
        {&CLSID_SqlWorkspaceFactory, Path(L"empty.gpkg"), nullptr, STOREFOUND_E_WRONG_KIND},
        {&CLSID_SqlWorkspaceFactory, Path(L"cut.gpkg"), nullptr, STOREFOUND_E_DAMAGED},
        {&CLSID_SqlWorkspaceFactory, Path(L"folder.gpkg"), nullptr, STOREFOUND_E_WRONG_KIND},
        {&CLSID_SqlWorkspaceFactory, Path(L"pipe.gpkg"), nullptr, STOREFOUND_E_WRONG_KIND},
        {&CLSID_SqlWorkspaceFactory, Path(L"noindex.shp"), nullptr, STOREFOUND_E_WRONG_KIND},
        {&CLSID_FileGDBWorkspaceFactory, Path(L"whole.gpkg"), nullptr, STOREFOUND_E_WRONG_KIND},
        {&CLSID_ShapefileWorkspaceFactory, Path(L"noindex.shp"), nullptr, STOREFOUND_E_WRONG_KIND},
        {&CLSID_ShapefileWorkspaceFactory, Path(), L"noindex", STOREFOUND_E_DAMAGED},
        {&CLSID_ShapefileWorkspaceFactory, Path(), L"absent.shp", missing},
        {&CLSID_TextFileWorkspaceFactory, Path(), L"folder.csv", STOREFOUND_E_WRONG_KIND},
        {&CLSID_TextFileWorkspaceFactory, Path(), L"pipe.csv", STOREFOUND_E_WRONG_KIND},
        {&CLSID_TextFileWorkspaceFactory, Path(), L"mapinfo.tab", STOREFOUND_E_WRONG_KIND},
        {&CLSID_ShapefileWorkspaceFactory, Path(), L"piped.shp", STOREFOUND_E_WRONG_KIND},
        {&CLSID_TextFileWorkspaceFactory, Path(), L"typed.csv", STOREFOUND_E_WRONG_KIND},
        {&CLSID_TextFileWorkspaceFactory, Path(), L"locked.csv", permissionsBind ? E_ACCESSDENIED : S_OK},
        {&CLSID_TextFileWorkspaceFactory, L"/vsicurl/http://127.0.0.1:9/d", nullptr, STOREFOUND_E_PATH_REFUSED},
    };
    for (const Case& c : cases) {
        const std::string what = fs::path(c.workspace).filename().string() + " " +
                                 (c.table ? fs::path(c.table).string() : std::string("(workspace)"));
        ComPtr<IWorkspace> workspace;
        const HRESULT opened =
            Create<IWorkspaceFactory>(*c.factory)->OpenFromFile(BString(c.workspace).get(), 0, workspace.put());
        // Without a table the status belongs to the workspace. With one, the folder itself has to
        // open, so that the expected status can come from OpenTable alone.
        if (!c.table) {
            EXPECT_EQ(opened, c.status) << what;
            continue;
        }
        ASSERT_EQ(opened, S_OK) << what;
        ComPtr<ITable> table;
        EXPECT_EQ(workspace.query<IFeatureWorkspace>()->OpenTable(BString(c.table).get(), table.put()), c.status)
            << what;
    }
}

// A GeoPackage without tables, as a new one is, opens (for reading) and
// takes its first table.
TEST_F(OpenFailureTest, AGeoPackageWithoutTablesOpensAndTakesItsFirstTable)
{
    ComPtr<IWorkspace> workspace = Make(CLSID_SqlWorkspaceFactory, L"new");
    ASSERT_TRUE(workspace);
    ComPtr<IEnumDatasetName> names;
    ASSERT_EQ(workspace->get_DatasetNames(kavoDTTable, names.put()), S_OK);
    ComPtr<IDatasetName> name;
    EXPECT_EQ(names->Next(name.put()), S_FALSE);
    // Making the file took write access, but none of it may remain once the workspace is only
    // being read.
    EXPECT_EQ(WritableOpenFiles(folder_), std::vector<std::string>());
    ComPtr<ITable> table;
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->CreateTable(BString(L"first").get(),
                                                                 MakeFields({{L"n", kavoFieldTypeInteger}}).get(),
                                                                 table.put()),
              S_OK);
    // The field n is at index 1, because the created table has a field of its own ahead of those
    // that were asked for.
    StoreRow(table.get(), {{1, Variant::FromI4(7)}});
    EXPECT_EQ(ReadAll(table.get()).size(), 1u);
}

} // namespace
