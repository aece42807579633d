// Small GeoTIFF files that tests write with GDAL itself: a one-band grid
// laid out north up, its top-left corner at (left, top), with square or
// rectangular cells, in an EPSG coordinate system.
#pragma once

#include "support/TemporaryFolders.h"

#include <filesystem>
#include <string>

namespace kavo::testing {

struct GeoTiffGrid {
    int columns = 4;
    int rows = 3;
    double left = 0;
    double top = 0;
    double cellWidth = 1;
    double cellHeight = 1;
    int epsg = 32633;
};

// Writes the grid to path (replacing a file there); fails the test when
// GDAL cannot.
void WriteGeoTiff(const std::filesystem::path& path, const GeoTiffGrid& grid);

// The compression GDAL reads in a raster file's image structure ("NONE"
// when it names none; "<unreadable>", and a failure, when GDAL cannot open
// it).
std::string CompressionOf(const std::filesystem::path& path);

} // namespace kavo::testing
