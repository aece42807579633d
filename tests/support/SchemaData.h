// Data for the tests of the output schemas, written with GDAL once per test
// program and removed at its end, and the platform's elements and names of
// it:
//   data.gpkg  "parcels" (polygons covering 0 0 10 10; fields "label",
//              "owner_name_long", "zone_code"), "wells" (points at 2 2 and
//              20 5; field "label"), "vacant" (polygons, no features);
//   data.gdb   "roads" (lines covering 5 -5 15 5; fields "label",
//              "road_class"), object-id field OBJECTID, shape field SHAPE;
//   shapes     a folder with "sites.shp" (points at 1 1 and 3 3) and the
//              dBASE table "owners.dbf" (fields "label", "owner").
#pragma once

#include "com/activation.h"
#include "com/com_ptr.h"
#include "support/UtilitiesDoubles.h"
#include "toolrunner/IGPParameter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

struct IArray;
struct IGPValue;

namespace kavo::testing {

struct SchemaSamples {
    std::filesystem::path folder;
    std::wstring geoPackage;
    std::wstring fileGdb;
    std::wstring shapeFolder;
};
const SchemaSamples& SchemaData();

// The element of a workspace's table or feature class, as the platform's
// filler makes it among the workspace's children (so a shapefile folder's
// are shapefile feature class and dBASE table elements). None when the
// workspace has no such child (the failure is reported to the test).
ComPtr<IGPValue> ChildElement(const std::wstring& workspace, const std::wstring& name);

// The name object (IDatasetName) of a new feature class or table called
// name in the workspace, with the workspace's real workspace name.
ComPtr<IUnknown> NewDatasetName(const std::wstring& workspace, const std::wstring& name, bool featureClass);

// A tool's parameters as a schema sees them: the input "in" holding first,
// the input "second" holding second (when given), and the output "out" of
// the parameter type holding output and depending on both. The parameter
// class must be installed.
struct SchemaTool {
    ComPtr<IArray> parameters;
    ComPtr<IGPParameter> output;
};
SchemaTool ToolWith(IGPValue* first, IGPValue* second, IGPValue* output,
                    kavoGPParameterType outputType = kavoGPParameterTypeRequired);

// The utilities double's data path answers for the schemas:
// GetReportDataSource hands out a table or feature class element itself
// (none for other values), CreateFeatureClassName and OpenDatasetFromDataElement the
// new dataset name of the path's last name in the path's workspace.
DataPathHooks SchemaHooks();

// A value list (GPMultiValue) of the values, in order.
ComPtr<IGPValue> ListOf(std::initializer_list<IGPValue*> values);

// Has the schema update the output of a tool made by ToolWith (tool name
// "Copy").
HRESULT UpdateOutput(IUnknown* schema, IGPValue* first, IGPValue* second, IGPValue* output,
                     kavoGPParameterType outputType = kavoGPParameterTypeRequired);

// A new element of the class with the catalog path.
ComPtr<IGPValue> NewElement(REFCLSID elementClass, const std::wstring& path);

// A table element's field names in order, and its object-id field name.
std::vector<std::wstring> FieldNamesOf(IUnknown* table);
std::wstring ObjectIdOf(IUnknown* table);

// A new object of a class, reached through I (the failure is reported to
// the test).
template <class I>
ComPtr<I> Made(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.put_void()));
    return object;
}

} // namespace kavo::testing
