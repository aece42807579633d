// Deleting the data of values on data GDAL writes: shapefiles with every
// member and side file, text tables, GeoPackage tables, file geodatabase
// folders, files with their side files, ".acs" store entries and locators;
// the platform's final codes, type-22 members and the second attempt with
// the data layers disconnected around it.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/DataDeletion.h"
#include "dataelements/DataDeletionDoubles.h"
#include "support/GdalLayers.h"
#include "support/GeoTiff.h"
#include "support/ScopedClass.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/CloudStorage.h"
#include "storefound/FileName.h"
#include "storefound/IWorkspace.h"

#include <gdal.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// Writes a one-point shapefile whose data is spread over several files beside the path (.shp,
// .shx, .dbf), so a test that uses it can tell a whole deletion from a partial one.
void WritePoints(const fs::path& path)
{
    WriteLayers("ESRI Shapefile", path.string(), {{"points", wkbPoint, {{"name", OFTString}}, {"POINT (1 2)"}}});
}

using DataDeletionTest = DataOperationsTest;

// Deletes one value of each kind and compares the folder only once, after the last deletion. A
// member or side file left behind by any of the five therefore shows up as an extra name in that
// single listing.
TEST_F(DataDeletionTest, DataOfEveryKindGoesWholeAndNothingBesideIt)
{
    // A shapefile with its metadata; a file whose name a pattern of
    // "pa.shp" would match stays.
    WritePoints(folder_.path() / "points.shp");
    Touch(folder_.path() / "points.shp.xml");
    Touch(folder_.path() / "p[a].shp.x");
    Touch(folder_.path() / "pa.shp.keep");
    Touch(folder_.path() / "notes.csv", "id,name\n1,a\n");
    // GDAL's column type file for a .csv. No value names it, so it has to go along with notes.csv
    // for the final listing to hold.
    Touch(folder_.path() / "notes.csvt", "\"Integer\",\"String\"\n");
    Touch(folder_.path() / "memo.txt", "id,name\n1,a\n");
    // Two layers share the GeoPackage, so deleting "parcels" has to drop one table and leave the
    // container file, with "owners", in place.
    WriteLayers("GPKG", (folder_.path() / "data.gpkg").string(),
                {{"parcels", wkbPoint, {{"name", OFTString}}, {"POINT (1 2)"}},
                 {"owners", wkbNone, {{"name", OFTString}}, {}}});
    // A file geodatabase is a folder on disk. The element names the folder itself, so the whole
    // tree goes and not just the "roads" layer.
    WriteLayers("OpenFileGDB", (folder_.path() / "x.gdb").string(),
                {{"roads", wkbLineString, {{"name", OFTString}}, {"LINESTRING (0 0,1 1)"}}});

    EXPECT_EQ(S_OK, face_->DeleteDataElement(Element(In("points.shp")).get()));
    EXPECT_EQ(S_OK, face_->DeleteDataElement(Element(In("notes.csv")).get()));
    EXPECT_EQ(S_OK, face_->DeleteDataElement(Element(In("memo.txt")).get()));
    EXPECT_EQ(S_OK, face_->DeleteDataElement(Element(In("data.gpkg/parcels")).get()));
    EXPECT_EQ(S_OK, face_->DeleteDataElement(Element(In("x.gdb")).get()));

    EXPECT_EQ((std::set<std::string>{"data.gpkg", "p[a].shp.x", "pa.shp.keep"}), FilesIn(folder_.path()));
    // Reopened through GDAL after the deletion, since the file's mere presence does not show which
    // of its tables are left. The ASSERT stops the test before a null handle reaches the layer
    // calls.
    GDALDatasetH geoPackage = GDALOpenEx((folder_.path() / "data.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_TRUE(geoPackage);
    EXPECT_EQ(1, GDALDatasetGetLayerCount(geoPackage));
    EXPECT_TRUE(GDALDatasetGetLayerByName(geoPackage, "owners"));
    GDALClose(geoPackage);
}

TEST_F(DataDeletionTest, ValuesWithoutDataAnswerAsTheirKindSays)
{
    EXPECT_EQ(E_POINTER, face_->DeleteDataElement(nullptr));
    // Default parts have no text and no full name. That counts as nothing to delete, so the answer
    // is the success code S_FALSE and not an error.
    EXPECT_EQ(S_FALSE, face_->DeleteDataElement(ValueOf({}).get()));
    // No name object for a value that names nothing.
    EXPECT_EQ(E_FAIL, face_->DeleteDataElement(ValueOf({.text = In("missing/none.shp")}).get()));
}

TEST_F(DataDeletionTest, SideFilesAreFoundAsPlainTextNeverAsAPattern)
{
    // Each row calls for the named file itself to stay, as only its side files are deleted. For
    // "a.tif", "a.tif.xml" goes because it continues the full name after a dot, while "a.tiff" and
    // "b.tif.xml" do not. Read as a pattern, "p[a].shp" would match "pa.shp.aux" and miss its own
    // "p[a].shp.aux". For "cloud.las", the .lasx and .prj files go by the shared stem "cloud", so
    // "other.prj" stays.
    const struct {
        std::vector<std::string> files;
        std::string path;
        std::set<std::string> left;
    } cases[] = {
        {{"a.tif", "a.tif.xml", "a.tif.aux", "a.tif.ovr", "a.tiff", "b.tif.xml"}, "a.tif", {"a.tif", "a.tiff", "b.tif.xml"}},
        {{"p[a].shp", "p[a].shp.aux", "pa.shp.aux", "p*.shp.x"}, "p[a].shp", {"p[a].shp", "pa.shp.aux", "p*.shp.x"}},
        {{"p*.shp", "pa.shp.aux", "p*.shp.aux"}, "p*.shp", {"p*.shp", "pa.shp.aux"}},
        {{"cloud.las", "cloud.lasx", "cloud.prj", "cloud.las.xml", "other.prj"}, "cloud.las", {"cloud.las", "other.prj"}},
        // Without an extension only the metadata file goes.
        {{"readme", "readme.xml", "readme.txt"}, "readme", {"readme", "readme.txt"}},
    };
    for (const auto& row : cases) {
        // A fresh folder for each row, so files left by an earlier row cannot appear in this row's
        // listing.
        ScopedFolder folder;
        for (const std::string& file : row.files)
            Touch(folder.path() / file);
        EXPECT_EQ(S_OK, DeleteSideFiles((folder.path() / row.path).wstring()));
        EXPECT_EQ(row.left, FilesIn(folder.path())) << row.path;
    }

    // A folder or a link of a side file's name stays, and what the link
    // points to too.
    ScopedFolder outside;
    Touch(outside.path() / "target.txt");
    Touch(folder_.path() / "a.tif");
    // Both names begin with "a.tif.", so by name alone they would count as side files. Only their
    // being a folder and a link keeps them.
    fs::create_directories(folder_.path() / "a.tif.d");
    fs::create_symlink(outside.path() / "target.txt", folder_.path() / "a.tif.link");
    EXPECT_EQ(S_OK, DeleteSideFiles(In("a.tif")));
    EXPECT_EQ((std::set<std::string>{"a.tif", "a.tif.d", "a.tif.link"}), FilesIn(folder_.path()));
    EXPECT_TRUE(fs::exists(outside.path() / "target.txt"));
}

TEST_F(DataDeletionTest, PathsOnDiskAreDeletedWithoutLeavingTheirPlace)
{
    ScopedFolder outside;
    Touch(outside.path() / "keep.txt");
    fs::create_directories(folder_.path() / "tree" / "sub");
    Touch(folder_.path() / "tree" / "sub" / "a.txt");
    // The link sits inside the tree being deleted. The link has to go with the tree without being
    // followed, which keep.txt in the outside folder proves at the end.
    fs::create_directory_symlink(outside.path(), folder_.path() / "tree" / "link");
    // A path of 300 characters.
    fs::path deep = folder_.path() / "long";
    // Adds 40-character folders until the whole path has at least 300 characters, past the classic
    // Windows limit of 260. Each single name stays short enough for ordinary file systems.
    while (deep.string().size() < 300)
        deep /= std::string(40, 'd');
    Touch(deep / "f.txt");
    Touch(folder_.path() / "x.txt");
    Touch(folder_.path() / "x.txt.xml");

    // The rows run in order and depend on each other: the first "x.txt" removes the file, so the
    // second finds nothing and answers S_FALSE. By the last row both "tree" and "x.txt" are gone,
    // yet the answer is E_INVALIDARG and not S_FALSE, so a path with ".." is refused for its form
    // whether or not its target exists.
    const struct {
        std::wstring path;
        HRESULT status;
    } cases[] = {
        {In("tree"), S_OK},
        {(deep / "f.txt").wstring(), S_OK},
        {In("long"), S_OK},
        {In("x.txt"), S_OK},
        {In("x.txt"), S_FALSE},
        {L"", E_INVALIDARG},
        {L"/", E_INVALIDARG},
        {L"C:\\", E_INVALIDARG},
        {In("tree/../x.txt"), E_INVALIDARG},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.status, object()->DeletePathOnDisk(row.path)) << Utf8FromWide(row.path);
    // An empty listing also means that x.txt.xml, which no row names, has gone, and that the
    // parent folder itself was left standing.
    EXPECT_TRUE(FilesIn(folder_.path()).empty());
    EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));
}

TEST_F(DataDeletionTest, StoreEntriesGoWithTheirContentsAndStayInsideTheStore)
{
    ScopedFolder outside;
    Touch(outside.path() / "keep.txt");
    // The ROOT line makes the "bucket" folder the store's contents, so what follows "store.acs" in
    // a path names an entry below that folder.
    Touch(folder_.path() / "store.acs", "ROOT=bucket\n");
    Touch(folder_.path() / "bucket" / "a" / "b" / "x.txt");
    Touch(folder_.path() / "bucket" / "a" / "b" / "c" / "y.txt");
    Touch(folder_.path() / "bucket" / "a" / "z.txt");
    // Two links to the same outside folder test two cases: "out" lies below the entry being
    // deleted and must not be followed, while "via" lies on the way to an entry and makes the path
    // refused.
    fs::create_directory_symlink(outside.path(), folder_.path() / "bucket" / "a" / "b" / "out");
    fs::create_directory_symlink(outside.path(), folder_.path() / "bucket" / "via");

    EXPECT_EQ(S_OK, object()->DeletePathOnDisk(In("store.acs") + L"\\a\\b"));
    // The nested folder "c" and the link "out" went with "b", while "z.txt", which lies beside
    // "b", stays.
    EXPECT_EQ((std::set<std::string>{"z.txt"}), FilesIn(folder_.path() / "bucket" / "a"));
    EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));
    // An entry reached through a link out of the store, or one above it,
    // is refused.
    EXPECT_EQ(E_INVALIDARG, object()->DeletePathOnDisk(In("store.acs") + L"\\via\\keep.txt"));
    // From "bucket/a" the two steps up lead to the folder that holds the store file, so this path
    // would name store.acs itself. That file must outlive the call, because its own deletion
    // further down expects S_OK.
    EXPECT_EQ(E_INVALIDARG, object()->DeletePathOnDisk(In("store.acs") + L"\\a\\..\\..\\store.acs"));
    EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));
    EXPECT_EQ(S_OK, object()->DeletePathOnDisk(In("store.acs") + L"\\a\\z.txt"));
    // The store's own file is deleted as a file.
    EXPECT_EQ(S_OK, object()->DeletePathOnDisk(In("store.acs")));
    EXPECT_FALSE(fs::exists(folder_.path() / "store.acs"));
    // Folder "a" is still there although its last file was deleted, and deleting the store's file
    // does not touch the contents it points to.
    EXPECT_TRUE(fs::exists(folder_.path() / "bucket" / "a"));
}

TEST_F(DataDeletionTest, FileNamesInsideAGeodatabaseAreRefusedAndTheGeodatabaseIsAFolder)
{
    // The upper-case extension checks that a geodatabase folder is recognised whatever the case of
    // its letters. It is a bare folder with one plain file, so nothing here depends on a
    // geodatabase that can be opened.
    fs::create_directories(folder_.path() / "x.GDB");
    Touch(folder_.path() / "x.GDB" / "table");
    const auto fileName = [](const std::wstring& path) {
        ComPtr<IFileName> file;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_FileName, file));
        file->put_Path(BString(path).get());
        return file.query<IName>();
    };
    // The same value serves both calls and its text names the geodatabase each time. Only the path
    // in the name object differs, so the two outcomes follow from the name and not from the value.
    const auto value = ValueOf({.text = In("x.GDB")});
    EXPECT_EQ(E_FAIL, object()->DeleteDataByName(value.get(), fileName(In("x.GDB/table")).get()));
    EXPECT_TRUE(fs::exists(folder_.path() / "x.GDB" / "table"));
    EXPECT_EQ(S_OK, object()->DeleteDataByName(value.get(), fileName(In("x.GDB")).get()));
    EXPECT_FALSE(fs::exists(folder_.path() / "x.GDB"));
}

TEST_F(DataDeletionTest, TheDiskFallsInOnlyForOneFileAfterAnOrdinaryFailure)
{
    Touch(folder_.path() / "one.dat");
    Touch(folder_.path() / "final.dat");
    WritePoints(folder_.path() / "many.shp");
    // The dataset double fails with the platform status of the row. E_ACCESSDENIED is an ordinary
    // failure, so the single file one.dat is then deleted from disk and the answer becomes S_OK.
    // 0x80040221 is a final code, so final.dat stays and the code is passed on. A shapefile is
    // more than one file, so the disk does not step in and the first status stands.
    const struct {
        std::string file;
        HRESULT platform;
        HRESULT status;
        bool gone;
    } cases[] = {
        {"one.dat", E_ACCESSDENIED, S_OK, true},
        {"final.dat", static_cast<HRESULT>(0x80040221), static_cast<HRESULT>(0x80040221), false},
        {"many.shp", E_ACCESSDENIED, E_ACCESSDENIED, false},
    };
    ScopedClass utilities(CLSID_GPUtilities, ScopedClass::Plain<RecordingUtilities>());
    for (const auto& row : cases) {
        auto log = std::make_shared<DatasetLog>();
        // With one status in the list, the double repeats it, so a second attempt fails in the
        // same way as the first.
        DatasetParts parts{.name = L"t", .deletions = {row.platform}};
        const auto value = ValueOf({.text = In(row.file), .fullName = DatasetNameOf(parts, log)});
        EXPECT_EQ(row.status, face_->DeleteDataElement(value.get())) << row.file;
        EXPECT_EQ(!row.gone, fs::exists(folder_.path() / row.file)) << row.file;
    }
    EXPECT_TRUE(fs::exists(folder_.path() / "many.shx"));
    EXPECT_TRUE(fs::exists(folder_.path() / "many.dbf"));
}

TEST_F(DataDeletionTest, MembersOfType22DatasetsAreNotDeleted)
{
    auto log = std::make_shared<DatasetLog>();
    // The match lies in the second group and differs in case ("PARCELS" for "Parcels"), so the
    // search has to go past the first group and ignore case.
    DatasetParts parts{.name = L"Parcels", .workspace = WorkspaceWithGroups({{L"other"}, {L"lines", L"PARCELS"}})};
    const auto value = ValueOf({.text = In("fabric/Parcels"), .fullName = DatasetNameOf(parts, log)});
    ScopedClass utilities(CLSID_GPUtilities, ScopedClass::Plain<RecordingUtilities>());
    EXPECT_EQ(static_cast<HRESULT>(0x80043130), face_->DeleteDataElement(value.get()));
    // No deletion reached the dataset, so membership is checked before the first attempt and not
    // after a failure.
    EXPECT_EQ(0, log->deletions);

    DatasetParts outsider{.name = L"roads", .workspace = WorkspaceWithGroups({{L"lines"}})};
    ComPtr<IUnknown> opened;
    // The check takes an opened dataset and not a name, so the name is opened here first.
    DatasetNameOf(outsider, log)->Open(opened.put());
    EXPECT_FALSE(IsPartOfType22Dataset(opened.query<IDataset>().get()));
    EXPECT_FALSE(IsPartOfType22Dataset(nullptr));
}

TEST_F(DataDeletionTest, ASecondAttemptRunsWithTheDataLayersDisconnectedAroundIt)
{
    ScopedClass utilities(CLSID_GPUtilities, ScopedClass::Plain<RecordingUtilities>());
    // The first deletion fails in each row and a second one follows. With two layers reported, the
    // layers are disconnected before the second attempt and released after it. The last call in
    // each row is "put_DataLayerOption 0", even in the edit session row, where the option was not
    // switched on before. The value -1 is VARIANT_TRUE.
    const struct {
        bool editSession;
        int layers;
        std::vector<HRESULT> deletions;
        HRESULT status;
        std::vector<std::string> calls;
    } cases[] = {
        {false, 2, {E_ACCESSDENIED, S_OK}, S_OK,
         {"get_EditSessionFlag", "put_DataLayerOption -1", "DisconnectDataLayerEx -1 0 -1 -1 -1",
          "put_DataLayerOption -1", "ReleaseDataLayer -1 0 -1", "put_DataLayerOption 0"}},
        // No layers counted: nothing is put back; the second status is final.
        {false, 0, {E_ACCESSDENIED, E_OUTOFMEMORY}, E_OUTOFMEMORY,
         {"get_EditSessionFlag", "put_DataLayerOption -1", "DisconnectDataLayerEx -1 0 -1 -1 -1",
          "put_DataLayerOption -1", "put_DataLayerOption 0"}},
        // During an edit session nothing is disconnected.
        {true, 2, {E_ACCESSDENIED, S_OK}, S_OK, {"get_EditSessionFlag", "put_DataLayerOption 0"}},
    };
    for (const auto& row : cases) {
        // The record is shared by all recording objects, so it is emptied before the row's own
        // settings go in.
        Recorded() = {};
        Recorded().editSession = row.editSession;
        Recorded().disconnectedLayers = row.layers;
        auto log = std::make_shared<DatasetLog>();
        DatasetParts parts{.name = L"t", .deletions = row.deletions};
        // The folder "gone" does not exist, so no file on disk can step in and change the status
        // the second attempt gave.
        const auto value = ValueOf({.text = In("gone/t"), .fullName = DatasetNameOf(parts, log)});
        EXPECT_EQ(row.status, face_->DeleteDataElement(value.get()));
        EXPECT_EQ(2, log->deletions);
        std::vector<std::string> calls;
        // Drops the display lookups, whose names begin with a capital "Get". The comparison is
        // case-sensitive, so "get_EditSessionFlag" is kept.
        for (const std::string& call : Recorded().calls)
            if (!call.starts_with("Get"))
                calls.push_back(call);
        EXPECT_EQ(row.calls, calls);
    }
}

TEST_F(DataDeletionTest, ARasterAttributeTableLeadsToTheLayersOfItsRaster)
{
    ScopedClass utilities(CLSID_GPUtilities, ScopedClass::Plain<RecordingUtilities>());
    fs::create_directories(folder_.path() / "r.gdb");
    const auto workspaceName = WorkspaceNamed({In("r.gdb"), L"File Geodatabase", 2});
    const auto tableOf = [&](const wchar_t* name) {
        DatasetParts parts{.name = name, .workspaceName = workspaceName};
        return ValueOf({.text = In("r.gdb/") + name, .name = name,
                        .fullName = DatasetNameOf(parts, std::make_shared<DatasetLog>()), .dataset = true});
    };
    const auto nameOf = [](IUnknown* source) {
        BString name;
        if (const auto dataset = QueryAs<IDataset>(source))
            dataset->get_Name(name.put());
        return name.str();
    };
    // The shown strings are endings of paths. The separator in "/elevation" matters: a bare
    // "elevation" would also match the path of "VAT_elevation", and the table would then pass as
    // shown itself. Both separators are listed so that the row holds whichever one the path uses.
    // "parcels" lacks the "VAT_" prefix and stays its own source even though no map shows it.
    const struct {
        const wchar_t* table;
        std::vector<std::wstring> shown;
        std::wstring source;
    } cases[] = {
        // A table a map shows is its own source.
        {L"VAT_elevation", {L"VAT_elevation"}, L"VAT_elevation"},
        // The raster's layers stand for its attribute table.
        {L"VAT_elevation", {L"/elevation", L"\\elevation"}, L"elevation"},
        // Shown by no map: no source.
        {L"VAT_elevation", {}, L""},
        {L"parcels", {}, L"parcels"},
    };
    for (const auto& row : cases) {
        Recorded() = {};
        Recorded().shownLayers = row.shown;
        // A new record for each row, so a source found for an earlier row cannot pass for this
        // one's.
        DataLayerDisconnect record;
        const auto value = tableOf(row.table);
        (void)record.FindDataLayerSource(value.get());
        EXPECT_EQ(row.source, nameOf(record.source_.get())) << Utf8FromWide(row.table);
    }
    // A value that is no dataset is its own source.
    DataLayerDisconnect record;
    const auto plain = ValueOf({.text = In("r.gdb/x")});
    EXPECT_EQ(S_OK, record.FindDataLayerSource(plain.get()));
    // Compared through IUnknown, because COM promises one fixed pointer per object only for that
    // interface.
    EXPECT_EQ(QueryAs<IUnknown>(plain.get()).get(), record.source_.get());
    EXPECT_EQ(E_POINTER, record.FindDataLayerSource(nullptr));
}

TEST_F(DataDeletionTest, ALocatorGoesWithItsSideFilesBetweenTheHostsCalls)
{
    Touch(folder_.path() / "locators" / "streets.loc");
    Touch(folder_.path() / "locators" / "streets.loc.xml");
    Touch(folder_.path() / "locators" / "streets.lox");
    // Shares the beginning "streets" with the locator but is another locator, so deletion by a
    // loose prefix would wrongly take it.
    Touch(folder_.path() / "locators" / "streets2.loc");
    ScopedClass utilities(CLSID_GPUtilities, ScopedClass::Plain<RecordingUtilities>());
    // The IDELocator marker is what makes this value a locator; its folder and name are given
    // apart from the text.
    const auto locator = ValueOf({.text = In("locators/streets.loc"),
                                  .name = L"streets",
                                  .folder = In("locators"),
                                  .markers = {IDELocator::iid}});
    EXPECT_EQ(S_OK, face_->DeleteDataElement(locator.get()));
    EXPECT_EQ((std::set<std::string>{"streets2.loc"}), FilesIn(folder_.path() / "locators"));
    // The full list is compared here, lookups included: the host is asked for the locator first,
    // and its locator list is forwarded afterwards.
    EXPECT_EQ((std::vector<std::string>{"GetLocatorFromPath streets", "ForwardLocatorList 0"}), Recorded().calls);

    // The locator workspace answers: a second deletion finds no locator, and
    // a name that leaves the folder is refused.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), face_->DeleteDataElement(locator.get()));
    // The text looks harmless and only the name climbs out of the folder, so the refusal has to
    // come from checking the name.
    const auto escaping = ValueOf({.text = In("locators/x.loc"), .name = L"../streets2", .folder = In("locators"),
                                   .markers = {IDELocator::iid}});
    EXPECT_EQ(E_INVALIDARG, face_->DeleteDataElement(escaping.get()));
    EXPECT_TRUE(fs::exists(folder_.path() / "locators" / "streets2.loc"));
    // A locator whose folder names no container is not found.
    const auto lost = ValueOf({.text = In("nowhere/x.loc"), .name = L"x", .folder = In("nowhere"),
                               .markers = {IDELocator::iid}});
    // A missing folder answers E_FAIL, unlike a missing locator in an existing folder, which
    // answers ERROR_FILE_NOT_FOUND above.
    EXPECT_EQ(E_FAIL, face_->DeleteDataElement(lost.get()));
}

TEST_F(DataDeletionTest, TheCodeTablesAnswerTheirCodes)
{
    for (const HRESULT code : {0x8004230B, 0x8004230C, 0x80040221, 0x80040406, 0x80040412, 0x800415FD, 0x80043130,
                               0x8004351D, 0x80046405})
        EXPECT_TRUE(IsFinalDeletionCode(static_cast<HRESULT>(code))) << std::hex << code;
    // A code from the same range that is not in the list, which shows that codes are matched one
    // by one and not by range. E_FAIL counts as ordinary too, so it leaves room for another
    // attempt.
    EXPECT_FALSE(IsFinalDeletionCode(static_cast<HRESULT>(0x80040309)));
    EXPECT_FALSE(IsFinalDeletionCode(E_FAIL));
    EXPECT_TRUE(IsLasExtension(L".LAS"));
    EXPECT_TRUE(IsLasExtension(L".zlas"));
    // The extension is compared whole, with its dot and without regard to case. A .lasx file
    // therefore does not count as LAS data, although it goes as a side file of a .las file.
    EXPECT_FALSE(IsLasExtension(L".lasx"));
}

} // namespace
