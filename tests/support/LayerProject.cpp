/*
 * Sets up a folder of real data files with a project that refers to them, and generates project
 * texts of any length. The constructor writes the data through GDAL and then the project text,
 * whose data paths are relative to that folder.
 */
#include "support/LayerProject.h"

#include "com/utf8.h"
#include "support/GdalLayers.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kavo::testing {

namespace {

// Some entries differ from the data on purpose of the cases they give: "NAME" differs in case from
// the written field "name", "missing" matches no field, and the sublayers of "Empty cat" are blank
// names.
constexpr char kProject[] = R"({"maps": [{"name": "City", "path": "CIMPATH=map/city.json", "layers": [
  {"name": "Points", "displayName": "Town points", "layerKind": "Feature", "data": "Städte & Orte.gpkg/points",
   "layerId": 3, "fields": [
     {"name": "fid", "alias": "Id", "visible": false},
     {"name": "NAME", "alias": "Place name", "visible": true, "ratio": true},
     {"name": "code", "alias": "Code", "visible": false},
     {"name": "missing", "alias": "None", "visible": false}]},
  {"name": "Roads GDB", "layerKind": "Feature", "data": "roads.gdb/roads", "layerId": 4},
  {"name": "Wells", "layerKind": "Feature", "data": "shapes/wells.shp", "layerId": 5},
  {"name": "Elevation", "layerKind": "Raster", "data": "dem.tif", "layerId": 6},
  {"name": "Transport", "kind": "group", "layerId": 7, "layers": [
     {"name": "Roads", "kind": "group", "layerId": 8, "layers": [
        {"name": "Lanes", "layerKind": "Graphics", "layerId": 9}]}]},
  {"name": "Catalog", "layerKind": "Catalog", "data": "Städte & Orte.gpkg/points", "layerId": 10,
   "sublayers": ["Points", "Wells"]},
  {"name": "Empty cat", "layerKind": "Catalog", "data": "Städte & Orte.gpkg/points", "layerId": 11,
   "sublayers": ["", ""]},
  {"name": "Escape", "layerKind": "Feature", "data": "../outside.gpkg/points", "layerId": 12}
]}]})";

} // namespace

LayerProject::LayerProject()
{
    const std::string folder = folder_.path().string();
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the
    // "d" of "dte" would become part of \xa4.
    WriteLayers("GPKG", folder + "/St\xc3\xa4" "dte & Orte.gpkg",
                {{"points", wkbPoint, {{"name", OFTString}, {"code", OFTInteger}}, {"POINT (8.5 47.4)", "POINT (9 48)"}},
                 {"notes", wkbNone, {{"label", OFTString}}, {}}});
    WriteLayers("OpenFileGDB", folder + "/roads.gdb", {{"roads", wkbLineString, {{"label", OFTString}}, {"LINESTRING (0 0,1 1)"}}});
    std::filesystem::create_directories(folder_.path() / "shapes");
    WriteLayers("ESRI Shapefile", folder + "/shapes/wells.shp", {{"wells", wkbPoint, {{"label", OFTString}}, {"POINT (1 2)"}}});
    WriteGeoTiff(folder_.path() / "dem.tif", GeoTiffGrid{});
    // The temporary stream closes at the end of the statement, so the project is on disk when the
    // constructor returns.
    std::ofstream(folder_.path() / L"city layers.vmnd", std::ios::binary) << kProject;
}

// Names count from 0 and identifiers from 1: a count of 2 gives "Layer0" with 1 and "Layer1" with
// 2. The comma goes before each layer but the first, so a count of 0 leaves a valid empty list.
std::string ManyLayersProject(int count, const std::string& geoPackageName)
{
    std::string text = R"({"maps": [{"name": "Bench", "path": "CIMPATH=map/bench.json", "layers": [)";
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ",";
        text += R"({"name": "Layer)" + std::to_string(i) + R"(", "layerKind": "Feature", "data": ")" + geoPackageName +
                R"(/points", "layerId": )" + std::to_string(i + 1) + "}";
    }
    return text + "]}]}";
}

} // namespace kavo::testing
