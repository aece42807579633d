/*
 * Writes small one-band rasters through GDAL's C interface and reads back how a raster is
 * compressed.
 */
#include "support/GeoTiff.h"

#include <gdal.h>
#include <cpl_conv.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <string>

namespace kavo::testing {

void WriteGeoTiff(const std::filesystem::path& path, const GeoTiffGrid& grid)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(nullptr, driver);
    GDALDatasetH dataset =
        GDALCreate(driver, path.string().c_str(), grid.columns, grid.rows, 1, GDT_Byte, nullptr);
    ASSERT_NE(nullptr, dataset) << path;
    // The negative row step makes rows run downwards from the top: with left 0, top 0 and the
    // default 4 by 3 grid of unit cells, the bottom-right corner is (4, -3).
    double transform[6] = {grid.left, grid.cellWidth, 0, grid.top, 0, -grid.cellHeight};
    EXPECT_EQ(CE_None, GDALSetGeoTransform(dataset, transform));
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    EXPECT_EQ(OGRERR_NONE, OSRImportFromEPSG(srs, grid.epsg));
    char* wkt = nullptr;
    EXPECT_EQ(OGRERR_NONE, OSRExportToWkt(srs, &wkt));
    EXPECT_EQ(CE_None, GDALSetProjection(dataset, wkt));
    // GDAL allocated the text, so GDAL's own function has to free it.
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    // Closing writes out what GDAL still holds in memory; the file is complete only after this.
    GDALClose(dataset);
}

std::string CompressionOf(const std::filesystem::path& path)
{
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(path.string().c_str(), GA_ReadOnly);
    EXPECT_NE(dataset, nullptr) << path;
    if (!dataset)
        return "<unreadable>";
    const char* compression = GDALGetMetadataItem(dataset, "COMPRESSION", "IMAGE_STRUCTURE");
    // The metadata string belongs to the dataset, so it is copied before the close.
    std::string result = compression ? compression : "NONE";
    GDALClose(dataset);
    return result;
}

} // namespace kavo::testing
