// Writing test data with GDAL itself, the way other programs write it; for
// the support files that write fixtures (its types are GDAL's).
#pragma once

#include <ogr_core.h>

#include <string>
#include <vector>

namespace kavo::testing {

// A dataset written with GDAL's driver: each layer with its fields (in the
// WGS 84 coordinate system unless it is a table), one feature per shape
// whose first field holds the layer's name (a table gets one such row).
struct FieldSpec {
    const char* name;
    OGRFieldType type;
};
struct LayerSpec {
    const char* name;
    OGRwkbGeometryType geometry;
    std::vector<FieldSpec> fields;
    std::vector<const char*> shapes;
    // The driver's layer creation options, or none.
    const char* const* options = nullptr;
};
void WriteLayers(const char* driver, const std::string& path, const std::vector<LayerSpec>& layers);

} // namespace kavo::testing
