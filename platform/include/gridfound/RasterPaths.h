// How the raster core library tells raster paths by their text alone:
// service addresses of rasters (never fetched), GDAL's sub-dataset names
// of multi-dataset files, and the data path of a raster store.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace gridfound {

// An "http:" or "https:" address of an image or raster service (a segment
// "ImageServer", "MapServer" or "WCSServer") or of a raster file (its last
// segment of a raster extension). Judged by its text; nothing is fetched.
bool IsDatasetURL(std::wstring_view path) noexcept;

// GDAL's name of a dataset inside a file: NETCDF:"file":variable,
// HDF5:"file":path or NITF_IM:"file":image, and NITF's own NITF_IM:n:file;
// the prefix without regard to case, the file not empty.
bool IsSubDataset(std::wstring_view path) noexcept;

} // namespace gridfound

namespace RasterUtil {

// The data path of a raster store: the path unchanged outside the
// "/cloudStores/" and "/enterpriseDatabases/" stores, which this platform
// does not keep, so every path comes back as it is.
std::wstring GetRasterStoreDataPath(std::wstring_view path);

// Whether a local folder, or a local file, is at the path ("\" separates
// folders too); a path into cloud storage or a URL is none.
bool FolderExistsHelper(std::wstring_view path);
bool FileExistsHelper(std::wstring_view path);

// The entries of a local folder that match a pattern, as DirectoryCursor
// lists them ("*.*" every entry; dot and hidden entries passed over).
class VSIDirectoryCursor {
public:
    VSIDirectoryCursor(std::wstring_view folder, std::wstring_view pattern);
    ~VSIDirectoryCursor();
    VSIDirectoryCursor(const VSIDirectoryCursor&) = delete;
    VSIDirectoryCursor& operator=(const VSIDirectoryCursor&) = delete;
    // The next entry's name; false at the end.
    bool Next(std::wstring& name);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace RasterUtil
