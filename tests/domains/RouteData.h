// Data for the route, event, virtual table and field list domains, written
// with GDAL once for the test program and removed at its end:
//   r.gpkg   "routes" (lines with measures; name, rid, mfrom, when and
//            "dist.m"), "roads" (lines), "lines3d" (lines with Z),
//            "stops" (points), "events" (a table: name, rid, meas), "bare"
//            (points without attributes);
//   a.gpkg   the tables "A" (x) and "B" (y);
//   r.gdb    "groutes" (lines with measures, its shape length kept);
//   shapes   a folder with "sroutes.shp" (lines with measures);
//   t.csv    a text table (x, n) with its ".csvt" types.
#pragma once

#include "elemfound/DataElement.h"
#include "elemfound/TableElement.h"
#include "support/DataFixtures.h"
#include "support/GdalLayers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace kavo::testing {

struct RouteData {
    std::filesystem::path folder;
    std::wstring Path(const std::wstring& relative) const { return (folder / relative).wstring(); }

    RouteData()
    {
        folder = std::filesystem::temp_directory_path() / ("routes-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "shapes");
        const char* const keptMeasures[] = {"CREATE_SHAPE_AREA_AND_LENGTH_FIELDS=YES", nullptr};
        const char* const csvTypes[] = {"CREATE_CSVT=YES", nullptr};
        WriteLayers("GPKG", (folder / "r.gpkg").string(),
                    {{"routes",
                      wkbLineStringM,
                      {{"name", OFTString}, {"rid", OFTInteger}, {"mfrom", OFTReal}, {"when", OFTDateTime},
                       {"dist.m", OFTReal}},
                      {"LINESTRING M (0 0 0,1 1 5)"}},
                     {"roads", wkbLineString, {{"name", OFTString}}, {"LINESTRING (0 0,1 1)"}},
                     {"lines3d", wkbLineString25D, {{"name", OFTString}}, {"LINESTRING Z (0 0 1,1 1 2)"}},
                     {"stops", wkbPoint, {{"name", OFTString}}, {"POINT (1 1)"}},
                     {"events", wkbNone, {{"name", OFTString}, {"rid", OFTInteger}, {"meas", OFTReal}}, {}},
                     {"bare", wkbPoint, {}, {}}});
        WriteLayers("GPKG", (folder / "a.gpkg").string(),
                    {{"A", wkbNone, {{"x", OFTString}}, {}}, {"B", wkbNone, {{"y", OFTString}}, {}}});
        WriteLayers("OpenFileGDB", (folder / "r.gdb").string(),
                    {{"groutes", wkbLineStringM, {{"name", OFTString}, {"rid", OFTInteger}},
                      {"LINESTRING M (0 0 0,1 1 5)"}, keptMeasures}});
        WriteLayers("ESRI Shapefile", (folder / "shapes" / "sroutes.shp").string(),
                    {{"sroutes", wkbLineStringM, {{"name", OFTString}}, {"LINESTRING M (0 0 0,1 1 5)"}}});
        WriteLayers("CSV", (folder / "t.csv").string(),
                    {{"t", wkbNone, {{"x", OFTString}, {"n", OFTInteger}}, {}, csvTypes}});
    }
    ~RouteData()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

inline const RouteData& Routes()
{
    static const RouteData written;
    return written;
}

// The filled element of a table's path below the data folder, as the
// platform makes it of a catalog path.
inline ComPtr<IGPValue> RouteElement(const std::wstring& relative)
{
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, CreateTableElement(Routes().Path(relative).c_str(), element.put())) << relative.size();
    return element.query<IGPValue>();
}

} // namespace kavo::testing
