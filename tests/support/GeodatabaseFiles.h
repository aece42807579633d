// SQLite databases of the "Geodatabase" kind (".geodatabase" files) that
// GDAL's SQLite driver writes, and the storage setting GDAL's driver applies
// when it opens one.
#pragma once

#include <string>

namespace kavo::testing {

// A database at the path with the table "parcels".
void WriteGeodatabase(const std::string& path);

// The synchronous pragma GDAL's SQLite driver sets on each database it
// opens from now on ("OFF", "NORMAL", "FULL"; null: the driver's default).
void SetSqliteSynchronous(const char* value);

} // namespace kavo::testing
