// The read-only factory kinds on files GDAL writes: CAD drawings, KML,
// spreadsheets, SQLite databases and geodatabases, netCDF and NITF files
// and folders of rasters; each lists its datasets and none reaches the
// network.
#include "StorefoundFixture.h"
#include "support/DataFixtures.h"

#include "com/categories.h"
#include "com/stream.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "storefound/FileDescription.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/WorkspaceKinds.h"
#include "support/GeoTiff.h"
#include "support/LoopbackListener.h"

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <fstream>

namespace {

using namespace storefound_test;
using kavo::testing::LoopbackListener;

// One layer of one feature, written with the driver (a raster driver when
// the layer name is null).
void WriteWithGdal(const char* driver, const std::string& path, const char* layer, const char* wkt = nullptr)
{
    // GDAL finds a driver by name only once it is registered. Registering again on each call of
    // the helper does no harm, so no test needs to do it first.
    GDALAllRegister();
    GDALDriverH made = GDALGetDriverByName(driver);
    // An ASSERT here leaves only this helper, not the test that called it. The test goes on after
    // the failure is recorded, and its later steps then fail on the absent file.
    ASSERT_NE(nullptr, made) << driver;
    if (!layer) {
        // The raster is 4 by 3 pixels with one byte band and nothing written into it, which is
        // enough for a factory to recognise the format and list it.
        GDALDatasetH raster = GDALCreate(made, path.c_str(), 4, 3, 1, GDT_Byte, nullptr);
        ASSERT_NE(nullptr, raster) << driver;
        GDALClose(raster);
        return;
    }
    // Zero width, height and bands with an unknown pixel type is how GDALCreate is asked for a
    // dataset that holds vector layers rather than an image.
    GDALDatasetH dataset = GDALCreate(made, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, dataset) << driver;
    // The text of the shape decides what the layer is: with one, wkbUnknown lets the layer take a
    // line or a point alike; without one, wkbNone makes a plain table such as the spreadsheet's
    // "Sheet One".
    OGRLayerH created = GDALDatasetCreateLayer(dataset, layer, nullptr, wkt ? wkbUnknown : wkbNone, nullptr);
    ASSERT_NE(nullptr, created) << driver;
    if (!wkt) {
        // Only the layer without shapes gets a field. It must exist before the feature is made
        // below, because the feature takes its fields from the layer's definition and index 0 is
        // then set.
        OGRFieldDefnH field = OGR_Fld_Create("name", OFTString);
        OGR_L_CreateField(created, field, TRUE);
        OGR_Fld_Destroy(field);
    }
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(created));
    if (wkt) {
        OGRGeometryH geometry = nullptr;
        // OGR_G_CreateFromWkt moves the pointer it is given along the text it parses, so it gets a
        // local copy. The cast only suits its signature.
        char* text = const_cast<char*>(wkt);
        ASSERT_EQ(OGRERR_NONE, OGR_G_CreateFromWkt(&text, nullptr, &geometry));
        // This call hands the geometry over to the feature, so it is not destroyed here.
        // OGR_F_Destroy releases both.
        OGR_F_SetGeometryDirectly(feature, geometry);
    } else {
        OGR_F_SetFieldString(feature, 0, "first");
    }
    // EXPECT rather than ASSERT, so that a failed write still reaches the two calls that release
    // the feature and close the dataset.
    EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(created, feature));
    OGR_F_Destroy(feature);
    // Closing writes out what the driver still holds in memory. The factories open the path
    // afterwards, so the file must be complete by then.
    GDALClose(dataset);
}

// Collects the names a workspace lists for one type, in the order of its enumerator. A failed
// listing is recorded with EXPECT, since a function that returns a value can't use ASSERT, and
// gives an empty vector when there is no list to walk.
std::vector<std::wstring> Names(IWorkspace* workspace, LONG type)
{
    std::vector<std::wstring> names;
    ComPtr<IEnumDatasetName> list;
    EXPECT_EQ(S_OK, workspace->get_DatasetNames(type, list.put()));
    if (!list)
        return names;
    // The walk ends at the first answer other than S_OK, or at a null name. The name is released
    // after each step, before the next one is fetched.
    for (ComPtr<IDatasetName> name; list->Next(name.put()) == S_OK && name; name.reset()) {
        BString text;
        name->get_Name(text.put());
        LONG got = 0;
        name->get_Type(&got);
        // Only a raster listing has the type of its entries checked. For another requested type
        // the expected value is the reported one itself, so a table listing may contain entries of
        // other types, as the KML listing below relies on.
        EXPECT_EQ(type == kavoDTRasterDataset ? kavoDTRasterDataset : got, got);
        names.emplace_back(text.view());
    }
    return names;
}

class WorkspaceFactoriesTest : public StorefoundTest {};

// Writes one small file per case with GDAL, opens each through its factory and compares the
// listing. The same files then serve for the prefixed table names and for the refusals, so they
// must all be written first.
TEST_F(WorkspaceFactoriesTest, EachKindOpensTheFilesOfItsDriversAndListsTheirDatasets)
{
    // The accented letter takes a path outside ASCII through both forms, UTF-8 for GDAL here and
    // wide characters for the factory below.
    WriteWithGdal("DXF", Utf8Path("plan é.dxf"), "entities", "LINESTRING (0 0,1 1)");
    WriteWithGdal("DGN", Utf8Path("plan.dgn"), "elements", "LINESTRING (0 0,1 1)");
    WriteWithGdal("KML", Utf8Path("places.kml"), "Places", "POINT (1 2)");
    WriteWithGdal("XLSX", Utf8Path("book.xlsx"), "Sheet One");
    WriteWithGdal("SQLite", Utf8Path("roads.sqlite"), "roads", "POINT (1 2)");
    // The same driver writes this file and roads.sqlite, yet they belong to different factories.
    // The refusals below check that the geodatabase factory does not take roads.sqlite, so the
    // driver alone can't decide.
    WriteWithGdal("SQLite", Utf8Path("city.geodatabase"), "parcels", "POINT (1 2)");
    // A null layer name selects the raster branch of the helper. Such a file is expected to list
    // itself under its own file name, as "grid.nc" does.
    WriteWithGdal("netCDF", Utf8Path("grid.nc"), nullptr);
    WriteWithGdal("NITF", Utf8Path("image.ntf"), nullptr);

    struct Case {
        const CLSID* factory;
        const wchar_t* file;
        LONG type;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {&CLSID_CadWorkspaceFactory, L"plan é.dxf", kavoDTFeatureClass, {L"entities"}},
        {&CLSID_CadWorkspaceFactory, L"plan.dgn", kavoDTFeatureClass, {L"elements"}},
        {&CLSID_KmlWorkspaceFactory, L"places.kml", kavoDTFeatureClass, {L"Places"}},
        {&CLSID_ExcelWorkspaceFactory, L"book.xlsx", kavoDTTable, {L"Sheet One"}},
        {&CLSID_SqlWorkspaceFactory, L"roads.sqlite", kavoDTFeatureClass, {L"roads"}},
        {&CLSID_GeodatabaseWorkspaceFactory, L"city.geodatabase", kavoDTFeatureClass, {L"main.parcels"}},
        {&CLSID_NetCDFWorkspaceFactory, L"grid.nc", kavoDTRasterDataset, {L"grid.nc"}},
        {&CLSID_NitfWorkspaceFactory, L"image.ntf", kavoDTRasterDataset, {L"image.ntf"}},
    };
    for (const Case& c : cases) {
        // Each wide character is cut to a single char here. That may spoil the accented letter in
        // the trace, but the label takes no part in the test.
        SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
        ComPtr<IWorkspace> workspace = Open(*c.factory, Path() + L"/" + c.file);
        ASSERT_TRUE(workspace);
        // Whole vectors are compared, so an additional dataset fails the case just as a missing
        // one does.
        EXPECT_EQ(c.names, Names(workspace.get(), c.type));
        // Read only but for the SQLite databases.
        ComPtr<ITable> table;
        // The factory is recognised by the address of its CLSID, which works because the table
        // stores pointers to those same objects. For roads.sqlite the call really adds a table
        // "t", so it has to come after the listing was compared.
        EXPECT_EQ(c.factory == &CLSID_SqlWorkspaceFactory ? S_OK : E_ACCESSDENIED, workspace.query<IFeatureWorkspace>()->CreateTable(
                                      BString(L"t").get(), MakeFields({{L"a", kavoFieldTypeString, 8}}).get(),
                                      table.put()));
    }

    // A geodatabase's tables are named with their prefix, in either case.
    ComPtr<IWorkspace> geodatabase = Open(CLSID_GeodatabaseWorkspaceFactory, Path(L"city.geodatabase"));
    ComPtr<ITable> parcels;
    EXPECT_EQ(S_OK, geodatabase.query<IFeatureWorkspace>()->OpenTable(BString(L"MAIN.parcels").get(), parcels.put()));
    // Without the prefix the table is not found, although it is the only one written to this file.
    // A caller with a bare name can have it completed by QualifyTableName, which a later test
    // checks.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              geodatabase.query<IFeatureWorkspace>()->OpenTable(BString(L"parcels").get(), parcels.put()));

    // Each factory stays on its own drivers.
    struct Refusal {
        const CLSID* factory;
        const wchar_t* file;
    };
    // A file with a drawing's extension but only six characters of content. The CAD factory is
    // expected to refuse it like the files of other kinds.
    std::ofstream(folder_ / "drawing.dwg") << "AC1032";
    const Refusal refusals[] = {
        {&CLSID_CadWorkspaceFactory, L"drawing.dwg"},       {&CLSID_CadWorkspaceFactory, L"places.kml"},
        {&CLSID_KmlWorkspaceFactory, L"plan.dgn"},          {&CLSID_ExcelWorkspaceFactory, L"roads.sqlite"},
        {&CLSID_GeodatabaseWorkspaceFactory, L"roads.sqlite"}, {&CLSID_NitfWorkspaceFactory, L"grid.nc"},
    };
    // Any failure code is accepted, because the point is only that the factory declines and leaves
    // the workspace pointer empty.
    for (const Refusal& r : refusals) {
        ComPtr<IWorkspace> workspace;
        EXPECT_TRUE(
            FAILED(Create<IWorkspaceFactory>(*r.factory)->OpenFromFile(BString(Path(r.file)).get(), 0, workspace.put())))
            << std::string(r.file, r.file + wcslen(r.file));
        EXPECT_FALSE(workspace);
    }
}

// The listener counts connections during the whole test, first for the folder of rasters and then
// for the KML file. The count is read once at the very end, so anything that could connect must
// happen before that line.
TEST_F(WorkspaceFactoriesTest, ARasterFolderListsItsLocalRastersAndConnectsNowhere)
{
    LoopbackListener listener;
    // With port 0 there would be no listener to reach, and a count of zero connections would prove
    // nothing.
    ASSERT_NE(0, listener.port());
    std::filesystem::create_directories(folder_ / "rasters");
    kavo::testing::WriteGeoTiff(folder_ / "rasters" / "dem ü.tif", {});
    kavo::testing::WriteGeoTiff(folder_ / "rasters" / "b.tif", {});
    // GDAL can open such a service description as a raster by asking the server it names. It
    // points at the listener, so both an entry in the listing and a connection would show that the
    // folder had taken it up.
    std::ofstream(folder_ / "rasters" / "service.xml")
        << "<GDAL_WMS><Service name=\"WMS\"><ServerUrl>" << listener.Url("/wms?")
        << "</ServerUrl><Layers>dem</Layers></Service></GDAL_WMS>";
    std::ofstream(folder_ / "rasters" / "notes.txt") << "not a raster";

    ComPtr<IWorkspace> workspace = Open(CLSID_RasterWorkspaceFactory, Path(L"rasters"));
    ASSERT_TRUE(workspace);
    // The files were written in the opposite order, "dem ü.tif" before "b.tif", so this also fixes
    // the sorted order. Neither service.xml nor notes.txt may appear.
    EXPECT_EQ((std::vector<std::wstring>{L"b.tif", L"dem ü.tif"}), Names(workspace.get(), kavoDTRasterDataset));
    EXPECT_TRUE(Names(workspace.get(), kavoDTTable).empty());

    // A raster's name keeps its kind through both stored forms, compares
    // equal both ways, differs from a table's name of the same text and
    // opens through the raster core, not here.
    ComPtr<IEnumDatasetName> listed;
    ASSERT_EQ(S_OK, workspace->get_DatasetNames(kavoDTRasterDataset, listed.put()));
    ComPtr<IDatasetName> raster;
    // The first entry is b.tif by the order checked above. The table name made further down uses
    // the same text for this reason.
    ASSERT_EQ(S_OK, listed->Next(raster.put()));
    ComPtr<IStream> stream;
    CreateMemoryStream(stream.put());
    ASSERT_EQ(S_OK, SaveObject(stream.get(), raster.get()));
    // Saving leaves the stream positioned behind the object, so it has to be wound back before
    // loading reads it.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    ComPtr<IName> loaded;
    ASSERT_EQ(S_OK, LoadObject(stream.get(), {CLSID_RasterDatasetName}, loaded));
    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(raster.get(), L"Name", xml.put()));
    ComPtr<IName> fromXml;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"RasterDatasetName", IName::iid, fromXml.put_void()));
    for (const ComPtr<IName>& each : {loaded, fromXml}) {
        VARIANT_BOOL there = VARIANT_FALSE, back = VARIANT_FALSE;
        // Equality is asked from each side, since the two objects each answer for themselves. Both
        // results start as false, so a call that fails without writing its result fails the test
        // too.
        QueryAs<IClone>(raster.get())->IsEqual(each.query<IClone>().get(), &there);
        each.query<IClone>()->IsEqual(QueryAs<IClone>(raster.get()).get(), &back);
        EXPECT_EQ(VARIANT_TRUE, there);
        EXPECT_EQ(VARIANT_TRUE, back);
        ComPtr<IUnknown> opened;
        EXPECT_EQ(E_NOTIMPL, each->Open(opened.put()));
    }
    ComPtr<IDatasetName> table = Create<IDatasetName>(CLSID_TableName);
    table->put_Name(BString(L"b.tif").get());
    ComPtr<IWorkspaceName> rasterWorkspace;
    raster->get_WorkspaceName(rasterWorkspace.put());
    // The table name now has the raster's text and its workspace, so the kind of name is the only
    // difference left for IsEqual to find.
    table->putref_WorkspaceName(rasterWorkspace.get());
    // Starts as true, so the check below passes only if IsEqual really writes false.
    VARIANT_BOOL equal = VARIANT_TRUE;
    QueryAs<IClone>(raster.get())->IsEqual(QueryAs<IClone>(table.get()).get(), &equal);
    EXPECT_EQ(VARIANT_FALSE, equal);

    // A KML network link is a feature of its own, never fetched.
    std::ofstream(folder_ / "linked.kml")
        << "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>a"
           "</name><Point><coordinates>1,2</coordinates></Point></Placemark><NetworkLink><Link><href>"
        << listener.Url("/more.kml") << "</href></Link></NetworkLink></Document></kml>";
    ComPtr<IWorkspace> linked = Open(CLSID_KmlWorkspaceFactory, Path(L"linked.kml"));
    ASSERT_TRUE(linked);
    const std::vector<std::wstring> layers = Names(linked.get(), kavoDTTable);
    EXPECT_FALSE(layers.empty());
    for (const std::wstring& name : layers) {
        ComPtr<ITable> layer;
        // Opening and reading the rows of each layer makes GDAL go through the file's content. A
        // link that was followed only on reading would therefore reach the listener as well, not
        // just one followed on opening.
        ASSERT_EQ(S_OK, linked.query<IFeatureWorkspace>()->OpenTable(BString(name).get(), layer.put()));
        ReadAll(layer.get());
    }
    // Covers both parts of the test: the service description in the raster folder and the network
    // link in the KML file.
    EXPECT_EQ(0, listener.connections());
}

TEST_F(WorkspaceFactoriesTest, TheNewKindsRegisterInTheCategoryAndTheToolboxFactoryOpensNothing)
{
    ASSERT_EQ(StorefoundRegisterClasses(), S_OK);
    CLSID textFile{};
    // The programme identifier is resolved twice, here through the registration and below through
    // the library's own table of kinds. Both must lead to the text file kind.
    EXPECT_EQ(S_OK, CLSIDFromProgID(L"kavoDataSourcesFile.TextFileWorkspaceFactory", &textFile));
    EXPECT_EQ(CLSID_TextFileWorkspaceFactory, textFile);
    EXPECT_EQ(storefound::WorkspaceKind::TextFile,
              storefound::FindKindByProgId(L"kavoDataSourcesFile.TextFileWorkspaceFactory")->kind);
    EXPECT_EQ(StorefoundUnregisterClasses(), S_OK);
    // Once unregistered, the same identifier must no longer resolve. This also leaves the category
    // empty for the test that counts its classes.
    EXPECT_NE(S_OK, CLSIDFromProgID(L"kavoDataSourcesFile.TextFileWorkspaceFactory", &textFile));

    ComPtr<IWorkspaceFactory> toolbox = Create<IWorkspaceFactory>(CLSID_ToolboxWorkspaceFactory);
    LONG type = -1;
    EXPECT_EQ(S_OK, toolbox->get_WorkspaceType(&type));
    EXPECT_EQ(0, type);
    ComPtr<IWorkspace> workspace;
    // This test writes no a.tbx, so the answer is the one for a missing file. Making a toolbox is
    // refused differently, with E_NOTIMPL.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              toolbox->OpenFromFile(BString(Path(L"a.tbx")).get(), 0, workspace.put()));
    ComPtr<IWorkspaceName> name;
    EXPECT_EQ(E_NOTIMPL, toolbox->Create(BString(Path()).get(), BString(L"a").get(), nullptr, 0, name.put()));
}

} // namespace

namespace {

// A folder kind asked about a text with a file description judges the file
// it names; a folder described as such is left to the file system.
TEST_F(WorkspaceFactoriesTest, FolderKindsJudgeTheFileTheDescriptionNames)
{
    // The folder ends up with a shapefile, a raster and a text file side by side, so its content
    // alone could speak for each of the three folder kinds.
    WriteWithGdal("ESRI Shapefile", Utf8Path("wells.shp"), "wells", "POINT (1 2)");
    WriteWithGdal("GTiff", Utf8Path("dem.tif"), nullptr);
    std::ofstream(Utf8Path("t.csv")) << "id\n1\n";
    struct Row {
        const CLSID* factory;
        const wchar_t* file;
        LONG attributes;
        bool takes;
    };
    // The last row describes a directory instead of a file and expects a no from the shapefile
    // factory, even though wells.shp lies in the folder.
    const Row rows[] = {
        {&CLSID_ShapefileWorkspaceFactory, L"wells.shp", 0, true},
        {&CLSID_ShapefileWorkspaceFactory, L"t.csv", 0, false},
        {&CLSID_TextFileWorkspaceFactory, L"t.csv", 0, true},
        {&CLSID_TextFileWorkspaceFactory, L"dem.tif", 0, false},
        {&CLSID_RasterWorkspaceFactory, L"dem.tif", 0, true},
        {&CLSID_RasterWorkspaceFactory, L"t.csv", 0, false},
        {&CLSID_ShapefileWorkspaceFactory, L"", kFileAttributeDirectory, false},
    };
    BString folder(Path());
    for (const Row& row : rows) {
        const auto description = Create<IFileDescription2>(CLSID_FileDescription);
        ASSERT_TRUE(description);
        ASSERT_EQ(S_OK, description->SetPathWithAttributes(BString(Path(row.file)).get(), row.attributes));
        VARIANT_BOOL takes = VARIANT_FALSE;
        // A no is still S_OK; the verdict is in the last argument. The folder passed is the same
        // for each row, so only the description can change the outcome.
        ASSERT_EQ(S_OK, Create<IWorkspaceFactory>(*row.factory)->IsWorkspace(folder.get(), description.get(), &takes));
        EXPECT_EQ(row.takes ? VARIANT_TRUE : VARIANT_FALSE, takes) << row.file;
    }
    // Without a description the folder itself is judged, as before.
    VARIANT_BOOL takes = VARIANT_FALSE;
    // The same folder and factory as in the last row above, but with a null description the answer
    // turns to yes because of wells.shp.
    ASSERT_EQ(S_OK, Create<IWorkspaceFactory>(CLSID_ShapefileWorkspaceFactory)->IsWorkspace(folder.get(), nullptr, &takes));
    EXPECT_EQ(VARIANT_TRUE, takes);
}

// The look-up faces: names by name (a folder's by base name too), every
// type with type 1, and the qualified names of a SQLite geodatabase.
TEST_F(WorkspaceFactoriesTest, WorkspacesLookUpTheirDatasetsByName)
{
    WriteWithGdal("ESRI Shapefile", Utf8Path("wells.shp"), "wells", "POINT (1 2)");
    WriteWithGdal("SQLite", Utf8Path("city.geodatabase"), "parcels", "POINT (1 2)");
    const auto shapes = Open(CLSID_ShapefileWorkspaceFactory, Path());
    const auto lookup = shapes.query<IDatasetLookup>();
    ASSERT_TRUE(lookup);
    // One name lacks the extension and the other differs in case. Both must find the same entry,
    // which reports its name as stored, "wells.shp".
    for (const wchar_t* name : {L"wells", L"WELLS.shp"}) {
        ComPtr<IUnknown> found;
        ASSERT_EQ(S_OK, lookup->FindDatasetName(nullptr, BString(name).get(), 1, found.put())) << name;
        BString text;
        found.query<IDatasetName>()->get_Name(text.put());
        EXPECT_EQ(L"wells.shp", text.str());
    }
    ComPtr<IUnknown> none;
    // A part of a name is no match: "wel" does not find wells.shp.
    EXPECT_EQ(E_FAIL, lookup->FindDatasetName(nullptr, BString(L"wel").get(), 1, none.put()));
    // The first argument names a containing dataset. A shapefile folder has none, so the look-up
    // fails although "wells" exists at the top level.
    EXPECT_EQ(E_FAIL, lookup->FindDatasetName(BString(L"fds").get(), BString(L"wells").get(), 1, none.put()));
    ComPtr<IUnknown> opened;
    ASSERT_EQ(S_OK, lookup->OpenDatasetOfType(nullptr, BString(L"wells").get(), 5, opened.put()));
    EXPECT_TRUE(opened.query<IFeatureClass>());

    ComPtr<IEnumDatasetName> all;
    ASSERT_EQ(S_OK, shapes->get_DatasetNames(1, all.put()));
    ComPtr<IDatasetName> first;
    EXPECT_EQ(S_OK, all->Next(first.put()));

    const auto geodatabase = Open(CLSID_GeodatabaseWorkspaceFactory, Path(L"city.geodatabase"));
    const auto qualifier = geodatabase.query<ITableNameQualifier>();
    ASSERT_TRUE(qualifier);
    // A bare "parcels" gains the prefix "main.", while "MAIN.parcels" keeps the prefix it came
    // with, in its own case. Finding the prefix at position 0 shows that it leads the name.
    for (const wchar_t* name : {L"parcels", L"MAIN.parcels"}) {
        BString qualified;
        ASSERT_EQ(S_OK, qualifier->QualifyTableName(BString(name).get(), qualified.put()));
        EXPECT_EQ(0u, qualified.str().find(name[0] == L'M' ? L"MAIN." : L"main.")) << name;
    }
    ComPtr<IEnumDatasetName> found;
    ASSERT_EQ(S_OK, geodatabase.query<IDatasetLookup>()->FindTableNames(nullptr, BString(L"main.PARCELS").get(),
                                                                         found.put()));
    ComPtr<IDatasetName> parcels;
    EXPECT_EQ(S_OK, found->Next(parcels.put()));
}

// A file geodatabase lists its feature datasets with type 4 and among all
// types; each gives its classes, and only that kind holds them.
TEST_F(WorkspaceFactoriesTest, AFileGeodatabaseListsItsFeatureDatasetsWithTheirClasses)
{
    const auto gdb = Open(CLSID_FileGDBWorkspaceFactory, kavo::testing::FeatureDatasetGdb());
    ASSERT_TRUE(gdb);
    // Gives the names of a list in order and takes a null list as empty. Unlike Names above it
    // does not look at the types, because a listing of type 1 mixes them.
    auto namesOf = [](IEnumDatasetName* list) {
        std::vector<std::wstring> names;
        for (ComPtr<IDatasetName> next; list && list->Next(next.put()) == S_OK;) {
            BString text;
            next->get_Name(text.put());
            names.push_back(text.str());
        }
        return names;
    };
    ComPtr<IEnumDatasetName> datasets;
    ASSERT_EQ(S_OK, gdb->get_DatasetNames(4, datasets.put()));
    EXPECT_EQ(std::vector<std::wstring>{L"water"}, namesOf(datasets.get()));
    ComPtr<IEnumDatasetName> all;
    ASSERT_EQ(S_OK, gdb->get_DatasetNames(1, all.put()));
    const auto every = namesOf(all.get());
    // The listing of all types is searched rather than compared whole, so the geodatabase may hold
    // further datasets. "water" is a feature dataset there and "valves" is not among its classes.
    EXPECT_NE(every.end(), std::find(every.begin(), every.end(), L"water"));
    EXPECT_NE(every.end(), std::find(every.begin(), every.end(), L"valves"));

    ComPtr<IUnknown> water;
    ASSERT_EQ(S_OK, gdb.query<IDatasetLookup>()->FindDatasetName(nullptr, BString(L"WATER").get(), 4, water.put()));
    LONG type = 0;
    water.query<IDatasetName>()->get_Type(&type);
    EXPECT_EQ(4, type);
    const auto classes = water.query<IFeatureDatasetNames>();
    ASSERT_TRUE(classes);
    // Asked twice, because each call must give a list that starts at the beginning, not one that
    // the first walk has used up.
    for (int walk = 0; walk < 2; ++walk) {
        ComPtr<IEnumDatasetName> members;
        ASSERT_EQ(S_OK, classes->get_ClassNames(members.put()));
        EXPECT_EQ(std::vector<std::wstring>{L"pipes"}, namesOf(members.get())) << walk;
    }
    ComPtr<IUnknown> opened;
    // Opening the name of a feature dataset gives an object that answers as a workspace, not as a
    // table.
    EXPECT_EQ(S_OK, water.query<IName>()->Open(opened.put()));
    EXPECT_TRUE(opened.query<IWorkspace>());

    struct Case {
        ComPtr<IWorkspace> workspace;
        LONG type;
        VARIANT_BOOL holds;
    };
    WriteWithGdal("ESRI Shapefile", Utf8Path("wells.shp"), "wells", "POINT (1 2)");
    const auto shapes = Open(CLSID_ShapefileWorkspaceFactory, Path());
    // "water" exists in the geodatabase only as type 4, so the same name asked with type 16 or 5
    // is a no. The shapefile folder answers no for type 4 as well.
    for (const Case& c : {Case{gdb, 4, VARIANT_TRUE}, Case{gdb, 16, VARIANT_FALSE}, Case{gdb, 5, VARIANT_FALSE},
                          Case{shapes, 4, VARIANT_FALSE}}) {
        const auto check = c.workspace.query<IDatasetExistence>();
        ASSERT_TRUE(check);
        // Starts as true, so the three cases that expect false need the call to write its answer.
        VARIANT_BOOL holds = VARIANT_TRUE;
        EXPECT_EQ(S_OK, check->DatasetExists(c.type, BString(L"water").get(), &holds));
        EXPECT_EQ(c.holds, holds) << c.type;
    }
    ComPtr<IEnumDatasetName> none;
    // A kind without feature datasets gives success and an empty list, not an error.
    ASSERT_EQ(S_OK, shapes->get_DatasetNames(4, none.put()));
    EXPECT_TRUE(namesOf(none.get()).empty());
}

} // namespace
