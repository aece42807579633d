// Raster paths told by their text: service addresses, sub-dataset names and
// raster store paths.
#include "gridfound/RasterPaths.h"

#include <gtest/gtest.h>

namespace {

// Each row is judged from its text alone. The scheme, the service word and the file extension
// match in either case, a layer number may follow MapServer, and a query string does not hide the
// extension. An address without a host is refused, and so is a file name that is nothing but an
// extension.
TEST(RasterPathsTest, ServiceAddressesOfRastersAreToldByTheirText)
{
    struct Row {
        const wchar_t* path;
        bool dataset;
    };
    const Row rows[] = {
        {L"https://h/arcgis/rest/services/dem/ImageServer", true},
        {L"HTTP://h/a/services/topo/mapserver/3", true},
        {L"https://h/files/dem.TIF?token=1", true},
        {L"https://h/a/rest/services/s/FeatureServer/0", false},
        {L"https://h/", false},
        {L"https:///ImageServer", false},
        {L"ftp://h/dem.tif", false},
        {L"C:\\d\\dem.tif", false},
        {L"https://h/.tif", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.dataset, gridfound::IsDatasetURL(row.path)) << row.path;
}

// A quoted path must be non-empty and followed by a colon and a name. NITF_IM also takes its index
// first, as in 1:/d/image.ntf, but the index must be a number.
TEST(RasterPathsTest, SubDatasetNamesOfMultiDatasetFiles)
{
    struct Row {
        const wchar_t* path;
        bool sub;
    };
    const Row rows[] = {
        {L"NETCDF:\"/d/grid.nc\":tmp", true},   {L"netcdf:\"C:\\d\\g.nc\":t", true},
        {L"HDF5:\"/d/f.h5\"://a/b", true},      {L"NITF_IM:1:/d/image.ntf", true},
        {L"NITF_IM:\"/d/image.ntf\":0", true},  {L"NETCDF:\"\":tmp", false},
        {L"NETCDF:\"/d/grid.nc\"", false},      {L"NITF_IM:x:/d/image.ntf", false},
        {L"GTIFF:\"/d/a.tif\":1", false},       {L"/d/grid.nc", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.sub, gridfound::IsSubDataset(row.path)) << row.path;
    // This store path comes back unchanged.
    EXPECT_EQ(L"/cloudStores/s/x", RasterUtil::GetRasterStoreDataPath(L"/cloudStores/s/x"));
}

} // namespace
