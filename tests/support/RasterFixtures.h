// Rasters that tests write with GDAL itself, in a folder of their own: a
// one-band byte GeoTIFF with an attribute table, a three-band float
// GeoTIFF, an Erdas Imagine file, a GeoPackage raster and a VRT over the
// first GeoTIFF (which the platform refuses to open).
#pragma once

#include "support/GeoTiff.h"

#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace kavo::testing {

struct RasterSamples {
    std::filesystem::path folder;
    // landcover.tif: 6 x 4 cells of 30 m from (500000, 4000120), EPSG:32633,
    // bytes, with the attribute table "Value" (integer), "Count" (integer),
    // "Class" (text) of three rows.
    std::wstring landcover;
    // dem.tif: 5 x 2 cells of 10 x 20 m from (0, 100), EPSG:32633, three
    // bands of 32-bit floats.
    std::wstring dem;
    // grid.img: 3 x 3 cells of 2 m from (1000, 2000), EPSG:32633, 16-bit
    // integers.
    std::wstring imagine;
    // tiles.gpkg: 8 x 8 cells of 0.5 degrees from (10, 50), EPSG:4326,
    // bytes.
    std::wstring geoPackage;
    // mosaic.vrt: a VRT over landcover.tif.
    std::wstring vrt;
};

// Writes the samples into the folder (once per folder).
RasterSamples WriteRasterSamples(const ScopedFolder& folder);
// The samples of the whole test program, written on first use into a
// folder removed at its end.
const RasterSamples& SharedRasterSamples();

// A GeoPackage of polygon layers in an EPSG coordinate system, each holding
// one rectangle (xMin, yMin, xMax, yMax).
struct Rectangle {
    const char* name;
    std::array<double, 4> box;
};
void WriteRectangles(const std::filesystem::path& path, std::initializer_list<Rectangle> layers, int epsg);

} // namespace kavo::testing
