/*
 * Writes small vector datasets with GDAL into one temporary folder and opens paths as platform
 * workspaces and data elements. WriteLayers does all the writing; the fixture functions call it
 * from function-local statics, so a dataset is written on first use and later calls return the
 * same path. The extra fixtures put their files in the folder that Samples() owns, so asking for
 * one of them also writes the basic samples. Tests in one process share these files, and a change
 * one test makes to them is seen by the next.
 */
#include "support/DataFixtures.h"
#include "support/TemporaryFolders.h"
#include "support/GdalLayers.h"

#include "com/activation.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <gtest/gtest.h>


namespace kavo::testing {
namespace {

template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    // EXPECT records a failure and carries on, because ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.put_void()));
    return object;
}

struct WrittenSamples {
    SampleData data;
    WrittenSamples()
    {
        data.folder = NewTemporaryFolder("dataelements-");
        // The shapefile below is written into this folder, so it has to exist first.
        std::filesystem::create_directories(data.folder / "shapes");
        // GDAL option lists end with a null pointer. LayerSpec keeps only the pointer, so the
        // array must outlive the WriteLayers call.
        const char* const noIndex[] = {"SPATIAL_INDEX=NO", nullptr};
        WriteLayers("GPKG", (data.folder / "data.gpkg").string(),
                    {{"points", wkbPoint, {{"label", OFTString}}, {"POINT (8.5 47.4)"}},
                     {"zones", wkbPolygon25D, {{"label", OFTString}}, {"POLYGON Z ((0 0 10,1 0 20,1 1 30,0 0 10))"},
                      noIndex},
                     {"notes", wkbNone, {{"label", OFTString}}, {}}});
        WriteLayers("OpenFileGDB", (data.folder / "data.gdb").string(),
                    {{"roads", wkbLineString, {{"label", OFTString}}, {"LINESTRING (0 0,1 1)"}}});
        WriteLayers("ESRI Shapefile", (data.folder / "shapes" / "wells.shp").string(),
                    {{"wells", wkbPoint, {{"label", OFTString}}, {"POINT (1 2)"}}});
        data.geoPackage = (data.folder / "data.gpkg").wstring();
        data.fileGdb = (data.folder / "data.gdb").wstring();
        data.shapeFolder = (data.folder / "shapes").wstring();
    }
    ~WrittenSamples()
    {
        // With an error code, remove_all reports a failure without throwing; an exception leaving
        // a destructor would end the program. The files of the later fixtures go with this folder
        // too.
        std::error_code error;
        std::filesystem::remove_all(data.folder, error);
    }
};

} // namespace

ComPtr<IWorkspace> WorkspaceAt(const std::wstring& path)
{
    const std::filesystem::path file(path);
    // The extension alone decides, compared exactly: "data.gpkg" gets the SQL factory, "data.gdb"
    // the file geodatabase factory, and anything else, such as "shapes" or "data.gpkg/points", the
    // shapefile factory.
    const CLSID& factoryClass = file.extension() == ".gpkg"  ? CLSID_SqlWorkspaceFactory
                                : file.extension() == ".gdb" ? CLSID_FileGDBWorkspaceFactory
                                                             : CLSID_ShapefileWorkspaceFactory;
    ComPtr<IWorkspaceFactory> factory = Create<IWorkspaceFactory>(factoryClass);
    ComPtr<IWorkspace> workspace;
    if (factory)
        factory->OpenFromFile(BString(path).get(), 0, workspace.put());
    return workspace;
}

const std::wstring& CityGeoPackage()
{
    // The narrow literal spells the a-umlaut in UTF-8, and the wide one returned below must name
    // the same file. The narrow literal is split because a hex escape takes every hex digit after
    // it: unsplit, the "d" of "dte" would join \xa4.
    static const std::wstring path = [] {
        // Built by hand: the path's own conversions follow the locale.
        WriteLayers("GPKG", Samples().folder.string() + "/St\xc3\xa4" "dte & Orte.gpkg",
                    {{"parcels", wkbPolygon, {{"owner", OFTString}}, {"POLYGON ((0 0,4 0,4 3,0 0))"}},
                     {"solids", wkbPolyhedralSurfaceZ, {{"label", OFTString}},
                      {"POLYHEDRALSURFACE Z (((0 0 0,0 1 0,1 1 0,0 0 0)),((0 0 0,1 1 0,1 0 1,0 0 0)))"}},
                     {"owners", wkbNone, {{"name", OFTString}}, {}}});
        return Samples().folder.wstring() + L"/St\u00e4dte & Orte.gpkg";
    }();
    return path;
}

const std::wstring& FeatureDatasetGdb()
{
    static const std::wstring path = [] {
        // Given to "pipes" alone, so "valves" is created outside the feature dataset.
        static const char* const inWater[] = {"FEATURE_DATASET=water", nullptr};
        WriteLayers("OpenFileGDB", Samples().folder.string() + "/net.gdb",
                    {{"pipes", wkbLineString, {{"name", OFTString}}, {"LINESTRING (0 0,1 1)"}, inWater},
                     {"valves", wkbPoint, {{"name", OFTString}}, {"POINT (1 1)"}}});
        return Samples().folder.wstring() + L"/net.gdb";
    }();
    return path;
}

const std::wstring& SampleWorkbook()
{
    static const std::wstring path = [] {
        WriteLayers("XLSX", Samples().folder.string() + "/book.xlsx", {{"Sheet1", wkbNone, {{"name", OFTString}}, {}}});
        return Samples().folder.wstring() + L"/book.xlsx";
    }();
    return path;
}

const std::wstring& SampleGeodatabase()
{
    static const std::wstring path = [] {
        WriteLayers("SQLite", Samples().folder.string() + "/city.geodatabase",
                    {{"parcels", wkbPoint, {{"name", OFTString}}, {"POINT (1 2)"}}});
        return Samples().folder.wstring() + L"/city.geodatabase";
    }();
    return path;
}

// Returns void because the ASSERT macros leave the function with a plain return. That ends only
// this function: a caller goes on unless it checks for the failure. Each layer needs at least one
// field, since field 0 takes the layer's name.
void WriteLayers(const char* driver, const std::string& path, const std::vector<LayerSpec>& layers)
{
    GDALAllRegister();
    GDALDriverH made = GDALGetDriverByName(driver);
    ASSERT_NE(made, nullptr) << driver;
    // Zero size, zero bands and an unknown type ask for a dataset without raster data.
    GDALDatasetH dataset = GDALCreate(made, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(wgs84, 4326);
    for (const LayerSpec& spec : layers) {
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, spec.name, spec.geometry == wkbNone ? nullptr : wgs84,
                                                 spec.geometry, const_cast<char**>(spec.options));
        ASSERT_NE(layer, nullptr) << spec.name;
        for (const FieldSpec& field : spec.fields) {
            OGRFieldDefnH definition = OGR_Fld_Create(field.name, field.type);
            OGR_L_CreateField(layer, definition, TRUE);
            OGR_Fld_Destroy(definition);
        }
        std::vector<const char*> shapes = spec.shapes;
        // A single null shape makes the loop below run once and write a row without geometry;
        // "Sheet1" thus gets one row whose "name" is "Sheet1".
        if (spec.geometry == wkbNone)
            shapes = {nullptr};
        for (const char* wkt : shapes) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldString(feature, 0, spec.name);
            if (wkt) {
                OGRGeometryH shape = nullptr;
                // The parser moves this pointer past the text it has read, so it works on a local
                // copy.
                char* text = const_cast<char*>(wkt);
                ASSERT_EQ(OGRERR_NONE, OGR_G_CreateFromWkt(&text, wgs84, &shape));
                // The feature takes ownership of the shape here, so only the feature is destroyed.
                OGR_F_SetGeometryDirectly(feature, shape);
            }
            ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
            OGR_F_Destroy(feature);
        }
    }
    OSRDestroySpatialReference(wgs84);
    // Closing writes out what GDAL still holds in memory, so the files are complete only after
    // this.
    GDALClose(dataset);
}

const SampleData& Samples()
{
    static const WrittenSamples written;
    return written.data;
}

ComPtr<IGPValue> ElementOfPath(const std::wstring& path)
{
    ComPtr<IDataElementBuilder> builder = Create<IDataElementBuilder>(CLSID_DataElementBuilder);
    ComPtr<IDEBrowseOptions> options = Create<IDEBrowseOptions>(CLSID_DERetrievalOptions);
    if (!builder || !options)
        return {};
    options->put_ExpandLevel(1);
    // The whole path is tried as a workspace first, and only if that does not open is it split at
    // the last "/". "x/data.gpkg/points" then becomes the workspace "x/data.gpkg" and the table
    // "points", so the dataset name must follow a forward slash.
    if (ComPtr<IWorkspace> workspace = WorkspaceAt(path)) {
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, builder->CreateDataElement(workspace.get(), options.get(), element.put()));
        return element.query<IGPValue>();
    }
    const std::size_t separator = path.find_last_of(L'/');
    ComPtr<IWorkspace> workspace = WorkspaceAt(path.substr(0, separator));
    const auto tables = workspace.query<IFeatureWorkspace>();
    ComPtr<ITable> table;
    if (!tables || FAILED(tables->OpenTable(BString(path.substr(separator + 1)).get(), table.put())))
        return {};
    // The opened table decides the element's class: "points" answers IFeatureClass, while "notes",
    // which has no geometry, should come out as a plain table.
    const bool featureClass = static_cast<bool>(table.query<IFeatureClass>());
    ComPtr<IDataElement> element = Create<IDataElement>(featureClass ? CLSID_DEFeatureClass : CLSID_DETable);
    EXPECT_EQ(S_OK, builder->FillDataElement(table.query<IDataset>().get(), options.get(), element.get()));
    return element.query<IGPValue>();
}

} // namespace kavo::testing
