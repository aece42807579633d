// Workspaces GDAL writes for the edit-session tests: a GeoPackage, a file
// geodatabase and a folder of shapefiles, each with the table "parcels" of
// one text field and one row, and the row count GDAL itself reads back.
#pragma once

#include <string>

namespace kavo::testing {

enum class EditFixtureKind { GeoPackage, FileGdb, Shapefile };

// Writes the workspace at the path (a file, or a folder for the other two),
// replacing what stood there.
void WriteEditFixture(EditFixtureKind kind, const std::string& path);

// The rows of "parcels" as GDAL reads them from a fresh handle; -1 when it
// does not open.
long long CountFixtureRows(EditFixtureKind kind, const std::string& path);

} // namespace kavo::testing
