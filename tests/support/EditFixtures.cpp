/*
 * Writes a small workspace through GDAL's C API and counts its rows again through a newly opened
 * handle. DriverOf ties both steps to the same format, so the count reads the workspace with the
 * driver that wrote it.
 */
#include "support/EditFixtures.h"

#include <gdal.h>
#include <cpl_error.h>
#include <ogr_api.h>

#include <filesystem>

namespace kavo::testing {
namespace {

const char* DriverOf(EditFixtureKind kind)
{
    switch (kind) {
    case EditFixtureKind::GeoPackage:
        return "GPKG";
    case EditFixtureKind::FileGdb:
        return "OpenFileGDB";
    case EditFixtureKind::Shapefile:
        break;
    }
    return "ESRI Shapefile";
}

} // namespace

void WriteEditFixture(EditFixtureKind kind, const std::string& path)
{
    GDALAllRegister();
    // Clears a file or a whole folder, and does nothing when the path is absent; the driver then
    // creates from scratch.
    std::filesystem::remove_all(path);
    GDALDriverH driver = GDALGetDriverByName(DriverOf(kind));
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!dataset)
        return;
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "parcels", nullptr, wkbNone, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("owner", OFTString);
    const bool fieldMade = OGR_L_CreateField(layer, field, TRUE) == OGRERR_NONE;
    // The layer keeps its own copy of the definition, so this one is ours to destroy.
    OGR_Fld_Destroy(field);
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldString(feature, 0, "Grünwald");
    if (fieldMade && OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
        CPLError(CE_Warning, CPLE_AppDefined, "the fixture's row was not written");
    OGR_F_Destroy(feature);
    // Closing flushes what is still pending; before that, a second handle might not see the row.
    GDALClose(dataset);
}

long long CountFixtureRows(EditFixtureKind kind, const std::string& path)
{
    const char* drivers[] = {DriverOf(kind), nullptr};
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!dataset)
        return -1;
    OGRLayerH layer = GDALDatasetGetLayerByName(dataset, "parcels");
    // TRUE makes the driver count even when that needs a full scan. A missing "parcels" layer also
    // gives -1, while an empty one gives 0.
    const long long count = layer ? static_cast<long long>(OGR_L_GetFeatureCount(layer, TRUE)) : -1;
    GDALClose(dataset);
    return count;
}

} // namespace kavo::testing
