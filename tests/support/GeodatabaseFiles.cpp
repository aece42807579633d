/*
 * Writes a one-table SQLite database through WriteLayers and sets the GDAL option for later opens,
 * process-wide.
 */
#include "support/GeodatabaseFiles.h"
#include "support/GdalLayers.h"

#include <cpl_conv.h>

namespace kavo::testing {

void WriteGeodatabase(const std::string& path)
{
    WriteLayers("SQLite", path, {{"parcels", wkbNone, {{"name", OFTString}}, {}}});
}

void SetSqliteSynchronous(const char* value) { CPLSetConfigOption("OGR_SQLITE_SYNCHRONOUS", value); }

} // namespace kavo::testing
