// Real data for the tests of data elements and the domains over them,
// written with GDAL the way other programs write it, and the platform's
// elements of it.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"

#include <filesystem>
#include <string>

struct IGPValue;
struct IWorkspace;

namespace kavo::testing {

// One folder of data for the whole test program, removed at its end:
//   data.gpkg  "points" (points, EPSG:4326, a spatial index), "zones"
//              (polygons with Z, EPSG:4326, no spatial index), "notes" (a
//              table);
//   data.gdb   "roads" (lines, EPSG:4326);
//   shapes     a folder with "wells.shp" (points, EPSG:4326).
struct SampleData {
    std::filesystem::path folder;
    std::wstring geoPackage;
    std::wstring fileGdb;
    std::wstring shapeFolder;
};
const SampleData& Samples();

// A GeoPackage with an awkward name beside the samples, written on first
// use: "Städte & Orte.gpkg" with "parcels" (polygons), "solids"
// (polyhedral surfaces with Z) and "owners" (a table).
const std::wstring& CityGeoPackage();

// A file geodatabase beside the samples, written on first use: "pipes"
// (lines) inside the feature dataset "water", "valves" (points) beside it.
const std::wstring& FeatureDatasetGdb();
// A workbook with the sheet "Sheet1", and a SQLite geodatabase with
// "parcels" (points), beside the samples, written on first use.
const std::wstring& SampleWorkbook();
const std::wstring& SampleGeodatabase();

// The workspace a path holds (a GeoPackage, a file geodatabase or a
// folder of shapefiles), by the factory of its kind; none when it does not
// open.
ComPtr<IWorkspace> WorkspaceAt(const std::wstring& path);

// The element of a path as the platform's filler makes it: a workspace
// path gives its workspace element with its children, a workspace path, a
// "/" and a dataset name the dataset's element. None when nothing opens
// there (the failure is reported to the test).
ComPtr<IGPValue> ElementOfPath(const std::wstring& path);

} // namespace kavo::testing
