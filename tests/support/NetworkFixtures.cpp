/*
 * Writes small networks through GDAL's C API and keeps the folder they can go into. WriteNetwork
 * creates the dataset, its two layers and their fields, has AddFeature write the rows, and closes
 * the dataset before it gives the path. NetworkFolder and ThreeModes return function-local
 * statics, built on first use and shared by later callers.
 */
#include "support/NetworkFixtures.h"
#include "support/TemporaryFolders.h"

#include "com/utf8.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace kavo::testing {

namespace {

struct FolderOwner {
    std::string path;
    FolderOwner()
    {
        path = NewTemporaryFolder("networks-").string();
    }
    ~FolderOwner()
    {
        // With an error code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

bool AddFeature(OGRLayerH layer, const char* wkt, const std::vector<std::pair<const char*, const char*>>& fields)
{
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    for (const auto& [name, value] : fields)
        OGR_F_SetFieldString(feature, OGR_F_GetFieldIndex(feature, name), value);
    OGRGeometryH geometry = nullptr;
    // The parser moves the pointer it is given, so it gets a local one. With a null or unreadable
    // text the feature is still written, without a geometry.
    char* text = const_cast<char*>(wkt);
    // The feature takes over the geometry, so OGR_F_Destroy below frees both.
    if (wkt && OGR_G_CreateFromWkt(&text, nullptr, &geometry) == OGRERR_NONE)
        OGR_F_SetGeometryDirectly(feature, geometry);
    const bool made = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
    OGR_F_Destroy(feature);
    return made;
}

} // namespace

const std::string& NetworkFolder()
{
    static const FolderOwner owner;
    return owner.path;
}

const std::vector<ModeRow>& ThreeModes()
{
    static const std::vector<ModeRow> modes = {
        {"Driving Time", "time"}, {"Walking Distance", "distance"}, {"Trucking", "other"}};
    return modes;
}

std::wstring WriteNetwork(const std::string& parent, const std::string& name, const std::vector<ModeRow>& modes)
{
    GDALAllRegister();
    std::filesystem::create_directories(parent);
    GDALDriverH driver = GDALGetDriverByName("GNMFile");
    EXPECT_NE(nullptr, driver);
    if (!driver)
        return {};
    // The driver names the network's folder under parent after net_name, hence the path
    // parent/name returned at the end.
    const std::string netName = "net_name=" + name;
    const char* options[] = {netName.c_str(), "net_description=test network", "net_srs=EPSG:4326", nullptr};
    GDALDatasetH network =
        GDALCreate(driver, parent.c_str(), 0, 0, 0, GDT_Unknown, const_cast<char**>(options));
    EXPECT_NE(nullptr, network) << CPLGetLastErrorMsg();
    if (!network)
        return {};
    OGRLayerH roads = GDALDatasetCreateLayer(network, "roads", nullptr, wkbLineString, nullptr);
    OGRLayerH travel = GDALDatasetCreateLayer(network, "travel_modes", nullptr, wkbPoint, nullptr);
    bool written = roads && travel;
    if (written) {
        OGRFieldDefnH nameField = OGR_Fld_Create("name", OFTString);
        OGRFieldDefnH unitsField = OGR_Fld_Create("units", OFTString);
        written = OGR_L_CreateField(travel, nameField, TRUE) == OGRERR_NONE &&
                  OGR_L_CreateField(travel, unitsField, TRUE) == OGRERR_NONE;
        // The layer keeps its own copies, so the definitions are freed whether or not the fields
        // were made.
        OGR_Fld_Destroy(nameField);
        OGR_Fld_Destroy(unitsField);
        written = written && AddFeature(roads, "LINESTRING (1 2,3 5)", {});
        // After a first failure the && skips the remaining rows and written stays false.
        for (const ModeRow& mode : modes)
            written = written && AddFeature(travel, "POINT (1 2)", {{"name", mode.name}, {"units", mode.units}});
    }
    GDALClose(network);
    EXPECT_TRUE(written) << CPLGetLastErrorMsg();
    return written ? WideFromUtf8((std::filesystem::path(parent) / name).string()) : std::wstring();
}

} // namespace kavo::testing
