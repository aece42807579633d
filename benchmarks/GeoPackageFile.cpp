/*
 * Writes a one-layer GeoPackage for a benchmark, opens it again for reading and adds single
 * features to a layer. GeoPackageFile's constructor makes the folder, the layer and the fields,
 * then runs the caller's fill, which can use AddFeature, inside one transaction. The ok flag it
 * ends with decides whether OpenedLayer opens the file at all. An OpenedLayer should be gone
 * before its GeoPackageFile, whose destructor deletes the folder.
 */
#include "benchmarks/GeoPackageFile.h"

#include <ogr_srs_api.h>

#include <system_error>
#include <unistd.h>

namespace bench {

GeoPackageFile::GeoPackageFile(const char* folderStem, const char* fileName, const char* layerName,
                               OGRwkbGeometryType geometry, int epsgCode, std::initializer_list<Field> fields,
                               const std::function<bool(OGRLayerH)>& fill)
{
    folder_ = std::filesystem::temp_directory_path() / (std::string(folderStem) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / fileName).string();
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path_.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRSpatialReferenceH reference = nullptr;
    if (epsgCode != 0) {
        reference = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(reference, epsgCode);
        // EPSG defines some systems, such as 4326, with latitude first; this strategy makes the x
        // of a point the longitude or easting whatever that order.
        OSRSetAxisMappingStrategy(reference, OAMS_TRADITIONAL_GIS_ORDER);
    }
    OGRLayerH layer = dataset ? GDALDatasetCreateLayer(dataset, layerName, reference, geometry, nullptr) : nullptr;
    if (reference)
        OSRRelease(reference);
    if (!layer) {
        if (dataset)
            GDALClose(dataset);
        return;
    }
    bool written = true;
    for (const Field& field : fields) {
        OGRFieldDefnH definition = OGR_Fld_Create(field.name, field.type);
        written = written && OGR_L_CreateField(layer, definition, TRUE) == OGRERR_NONE;
        OGR_Fld_Destroy(definition);
    }
    // The && runs fill in an open transaction and not otherwise; when fill answers false, the
    // commit is left out and ok_ stays false.
    written = written && OGR_L_StartTransaction(layer) == OGRERR_NONE && fill(layer);
    ok_ = written && OGR_L_CommitTransaction(layer) == OGRERR_NONE;
    GDALClose(dataset);
}

GeoPackageFile::~GeoPackageFile()
{
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

OpenedLayer::OpenedLayer(const GeoPackageFile& file, const char* layerName)
{
    if (!file.ok())
        return;
    const char* const drivers[] = {"GPKG", nullptr};
    dataset_ = GDALOpenEx(file.path().c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
    layer_ = dataset_ ? GDALDatasetGetLayerByName(dataset_, layerName) : nullptr;
}

OpenedLayer::~OpenedLayer()
{
    if (dataset_)
        GDALClose(dataset_);
}

bool AddFeature(OGRLayerH layer, OGRGeometryH geometry, const std::function<void(OGRFeatureH)>& set)
{
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    // The default set is empty, and calling an empty std::function throws.
    if (set)
        set(feature);
    // The feature takes the geometry over and frees it in OGR_F_Destroy, so a caller must not
    // destroy it, whether the write succeeds or not.
    OGR_F_SetGeometryDirectly(feature, geometry);
    const bool written = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
    OGR_F_Destroy(feature);
    return written;
}

} // namespace bench
