// A GeoPackage that a benchmark writes once with GDAL, in a folder of its
// own under the temporary folder that goes again at exit.
#pragma once

// The platform's TRUE and FALSE before GDAL's macros of those names.
#include "com/types.h"

#include <gdal.h>
#include <ogr_api.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace bench {

class GeoPackageFile {
public:
    struct Field {
        const char* name;
        OGRFieldType type;
    };

    // The file (folder "<folderStem>-<process id>") with one layer of the
    // geometry type in the EPSG coordinate system of the code (0: none)
    // and the fields; fill writes its features, all in one transaction,
    // and answers false when one is not written.
    GeoPackageFile(const char* folderStem, const char* fileName, const char* layerName, OGRwkbGeometryType geometry,
                   int epsgCode, std::initializer_list<Field> fields, const std::function<bool(OGRLayerH)>& fill);
    ~GeoPackageFile();
    GeoPackageFile(const GeoPackageFile&) = delete;
    GeoPackageFile& operator=(const GeoPackageFile&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const std::string& path() const { return path_; }
    // Whether every feature was written and committed.
    bool ok() const { return ok_; }

private:
    std::filesystem::path folder_;
    std::string path_;
    bool ok_ = false;
};

// The file's layer of the name, opened read-only through GDAL's GeoPackage
// driver and closed again with this object; none when the file was not
// written whole or does not hold the layer.
class OpenedLayer {
public:
    OpenedLayer(const GeoPackageFile& file, const char* layerName);
    ~OpenedLayer();
    OpenedLayer(const OpenedLayer&) = delete;
    OpenedLayer& operator=(const OpenedLayer&) = delete;

    OGRLayerH layer() const { return layer_; }

private:
    GDALDatasetH dataset_ = nullptr;
    OGRLayerH layer_ = nullptr;
};

// Writes a feature of the geometry (taken over) and the field values that
// set sets on it; false when the layer refuses it.
bool AddFeature(OGRLayerH layer, OGRGeometryH geometry, const std::function<void(OGRFeatureH)>& set = {});

} // namespace bench
