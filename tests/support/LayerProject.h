// A project file over real data for the layer support's tests, written into
// a folder of its own: "Städte & Orte.gpkg" with "points" (name, code) and
// "notes" (a table), "roads.gdb" with "roads", "shapes/wells.shp",
// "dem.tif", and "city layers.vmnd" whose map "City" lists:
//   Points    (feature, the GeoPackage's points; its display table hides the
//              required "fid" and the field "code", aliases "name")
//   Roads GDB (feature, the file geodatabase's roads)
//   Wells     (feature, the shapefile)
//   Elevation (raster, the GeoTIFF)
//   Transport (group) holding Roads (group) holding Lanes (graphics)
//   Catalog   (catalog, the points, sublayers "Points" and "Wells")
//   Empty cat (catalog, the points, no sublayers)
//   Escape    (feature with the data path "../outside.gpkg/points")
#pragma once

#include "support/GeoTiff.h"

#include <filesystem>
#include <string>

namespace kavo::testing {

class LayerProject {
public:
    LayerProject();
    const std::filesystem::path& folder() const noexcept { return folder_.path(); }
    std::wstring projectPath() const { return (folder() / L"city layers.vmnd").wstring(); }
    std::wstring geoPackage() const { return folder().wstring() + L"/St\u00e4dte & Orte.gpkg"; }

private:
    ScopedFolder folder_;
};

// A project text whose one map "Bench" lists count feature layers over the
// GeoPackage's points (a data path relative to the project's folder).
std::string ManyLayersProject(int count, const std::string& geoPackageName);

} // namespace kavo::testing
