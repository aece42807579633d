// Whether a path is a raster dataset: local files by GDAL's identification
// of what they hold, addresses by their text alone, cloud storage never.
#include "gridfound/StaticFunctions.h"
#include "support/GeoTiff.h"
#include "support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using kavo::testing::ScopedFolder;
using kavo::testing::WriteGeoTiff;

TEST(RasterDatasetsTest, LocalFilesByWhatTheyHoldAddressesByTheirText)
{
    ScopedFolder folder;
    const std::filesystem::path& at = folder.path();
    WriteGeoTiff(at / "dem.tif", {});
    // The extension does not decide: a GeoTIFF under another name is one,
    // a text file under a raster's extension is none.
    std::filesystem::copy_file(at / "dem.tif", at / "grid.dat");
    std::ofstream(at / "notes.tif") << "not a raster\n";
    std::ofstream(at / "n.txt") << "name,value\na,1\n";
    std::filesystem::create_directory(at / "folder.tif");
    // A pipe is never read, so the test cannot block on it.
    ASSERT_EQ(0, ::mkfifo((at / "pipe.tif").c_str(), 0600));

    struct Row {
        std::wstring path;
        bool raster;
    };
    const std::wstring local = at.wstring() + L"/";
    const Row rows[] = {
        {local + L"dem.tif", true},
        {local + L"grid.dat", true},
        {local + L"notes.tif", false},
        {local + L"n.txt", false},
        {local + L"missing.tif", false},
        {local + L"folder.tif", false},
        {local + L"pipe.tif", false},
        {L"https://h.test/arcgis/rest/services/dem/ImageServer", true},
        {L"https://h.test/files/dem.tif", true},
        {L"https://h.test/index.html", false},
        {L"http://h.test/", false},
        // Cloud storage would connect: neither its address form nor a path
        // through a connection file is looked into.
        {L"https://h.test/store.acs/dem.tif", false},
        {local + L"store.acs\\bucket\\dem.tif", false},
        {L"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.raster, gridfound::IsRasterDataset(row.path.c_str(), 0))
            << std::string(row.path.begin(), row.path.end());
    EXPECT_FALSE(gridfound::IsRasterDataset(nullptr, 0));
}

} // namespace
