/*
 * Writes sample rasters and polygon GeoPackages with GDAL's C API. Create makes a georeferenced
 * raster with filled bands; WriteRasterSamples calls it for the base files, then derives the
 * GeoPackage and the VRT by copying. Datasets are closed as soon as they are done, since closing
 * writes out what is pending and later steps read earlier files.
 */
#include "support/RasterFixtures.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavo::testing {
namespace {

std::string WktOf(int epsg)
{
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    EXPECT_EQ(OGRERR_NONE, OSRImportFromEPSG(srs, epsg));
    char* wkt = nullptr;
    EXPECT_EQ(OGRERR_NONE, OSRExportToWkt(srs, &wkt));
    std::string text = wkt ? wkt : "";
    // OSRExportToWkt allocates the text, so it is copied into a string and then freed with GDAL's
    // own function.
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    return text;
}

// A raster of the driver at path: bands of the type, the grid's layout.
GDALDatasetH Create(const char* driverName, const std::filesystem::path& path, int columns, int rows, int bands,
                    GDALDataType type, const double (&transform)[6], int epsg)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName(driverName);
    EXPECT_NE(nullptr, driver) << driverName;
    if (!driver)
        return nullptr;
    GDALDatasetH dataset = GDALCreate(driver, path.string().c_str(), columns, rows, bands, type, nullptr);
    EXPECT_NE(nullptr, dataset) << path;
    if (!dataset)
        return nullptr;
    // The six numbers are left x, cell width, a rotation, top y, a rotation and cell height, which
    // is negative where rows run south. For landcover.tif x runs from 500000 to 500000 + 6 * 30 =
    // 500180, and y from 4000120 down to 4000120 - 4 * 30 = 4000000.
    double layout[6];
    std::copy(std::begin(transform), std::end(transform), layout);
    EXPECT_EQ(CE_None, GDALSetGeoTransform(dataset, layout));
    EXPECT_EQ(CE_None, GDALSetProjection(dataset, WktOf(epsg).c_str()));
    for (int band = 1; band <= bands; ++band) {
        // Cells hold their band's number, so the three bands of dem.tif read 1, 2 and 3. The
        // buffer is double whatever the band's type; GDALRasterIO converts on writing.
        std::vector<double> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), band);
        EXPECT_EQ(CE_None, GDALRasterIO(GDALGetRasterBand(dataset, band), GF_Write, 0, 0, columns, rows, cells.data(),
                                        columns, rows, GDT_Float64, 0, 0));
    }
    return dataset;
}

void AddAttributeTable(GDALDatasetH dataset)
{
    GDALRasterAttributeTableH table = GDALCreateRasterAttributeTable();
    EXPECT_EQ(CE_None, GDALRATCreateColumn(table, "Value", GFT_Integer, GFU_MinMax));
    EXPECT_EQ(CE_None, GDALRATCreateColumn(table, "Count", GFT_Integer, GFU_PixelCount));
    EXPECT_EQ(CE_None, GDALRATCreateColumn(table, "Class", GFT_String, GFU_Name));
    const char* classes[] = {"Water", "Forest", "Urban"};
    // The rows get the values 1, 2 and 3 with a count of 8 each, and 3 * 8 = 24 = 6 * 4 cells.
    // They are set by hand, not counted from the raster, which Create fills with 1.
    for (int row = 0; row < 3; ++row) {
        GDALRATSetValueAsInt(table, row, 0, row + 1);
        GDALRATSetValueAsInt(table, row, 1, 8);
        GDALRATSetValueAsString(table, row, 2, classes[row]);
    }
    EXPECT_EQ(CE_None, GDALSetDefaultRAT(GDALGetRasterBand(dataset, 1), table));
    GDALDestroyRasterAttributeTable(table);
}

} // namespace

RasterSamples WriteRasterSamples(const ScopedFolder& folder)
{
    RasterSamples samples;
    const auto& root = folder.path();
    if (GDALDatasetH landcover = Create("GTiff", root / "landcover.tif", 6, 4, 1, GDT_Byte,
                                        {500000, 30, 0, 4000120, 0, -30}, 32633)) {
        AddAttributeTable(landcover);
        GDALClose(landcover);
    }
    if (GDALDatasetH dem = Create("GTiff", root / "dem.tif", 5, 2, 3, GDT_Float32, {0, 10, 0, 100, 0, -20}, 32633))
        GDALClose(dem);
    if (GDALDatasetH imagine = Create("HFA", root / "grid.img", 3, 3, 1, GDT_Int16, {1000, 2, 0, 2000, 0, -2}, 32633))
        GDALClose(imagine);
    // The raster in memory is the source of the copy, so it stays open until the copy is made. Its
    // top is at 54, and 8 rows of 0.5 degrees bring it down to 50.
    if (GDALDatasetH tiles = Create("MEM", "", 8, 8, 1, GDT_Byte, {10, 0.5, 0, 54, 0, -0.5}, 4326)) {
        GDALDriverH gpkg = GDALGetDriverByName("GPKG");
        EXPECT_NE(nullptr, gpkg);
        if (gpkg) {
            GDALDatasetH copy = GDALCreateCopy(gpkg, (root / "tiles.gpkg").string().c_str(), tiles, FALSE, nullptr,
                                               nullptr, nullptr);
            EXPECT_NE(nullptr, copy);
            if (copy)
                GDALClose(copy);
        }
        GDALClose(tiles);
    }
    // The VRT refers to landcover.tif instead of holding its cells, so that file has to be
    // finished first and stay in the folder.
    if (GDALDatasetH source = GDALOpen((root / "landcover.tif").string().c_str(), GA_ReadOnly)) {
        GDALDatasetH vrt = GDALCreateCopy(GDALGetDriverByName("VRT"), (root / "mosaic.vrt").string().c_str(), source,
                                          FALSE, nullptr, nullptr, nullptr);
        EXPECT_NE(nullptr, vrt);
        if (vrt)
            GDALClose(vrt);
        GDALClose(source);
    }
    // The paths are filled in even when a write failed; the expectations above report the failure.
    samples.folder = root;
    samples.landcover = (root / "landcover.tif").wstring();
    samples.dem = (root / "dem.tif").wstring();
    samples.imagine = (root / "grid.img").wstring();
    samples.geoPackage = (root / "tiles.gpkg").wstring();
    samples.vrt = (root / "mosaic.vrt").wstring();
    return samples;
}

// A GeoPackage of polygon layers, each one rectangle, written with OGR.
void WriteRectangles(const std::filesystem::path& path, std::initializer_list<Rectangle> layers, int epsg)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    ASSERT_NE(nullptr, driver);
    GDALDatasetH dataset = GDALCreate(driver, path.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, dataset);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OGRERR_NONE, OSRImportFromEPSG(srs, epsg));
    for (const Rectangle& rectangle : layers) {
        const char* name = rectangle.name;
        const auto& box = rectangle.box;
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, srs, wkbPolygon, nullptr);
        ASSERT_NE(nullptr, layer);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        // The first corner is repeated to close the ring: the box 0, 0, 10, 5 gives (0 0), (10 0),
        // (10 5), (0 5), (0 0).
        OGR_G_AddPoint_2D(ring, box[0], box[1]);
        OGR_G_AddPoint_2D(ring, box[2], box[1]);
        OGR_G_AddPoint_2D(ring, box[2], box[3]);
        OGR_G_AddPoint_2D(ring, box[0], box[3]);
        OGR_G_AddPoint_2D(ring, box[0], box[1]);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        // Ownership passes from ring to polygon to feature, so destroying the feature frees all
        // three.
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGR_F_SetGeometryDirectly(feature, polygon);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    OSRDestroySpatialReference(srs);
    GDALClose(dataset);
}

const RasterSamples& SharedRasterSamples()
{
    // The folder has to be declared first: the samples are written into it, and statics are
    // destroyed in reverse order, so it outlives them.
    static const ScopedFolder folder;
    static const RasterSamples samples = WriteRasterSamples(folder);
    return samples;
}

} // namespace kavo::testing
