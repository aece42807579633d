// The one GDAL set-up of the platform: drivers registered once, GDAL's
// errors kept quiet (the last one stays readable on its thread), GDAL's
// own network access switched off for the process. GDAL tears
// itself down when it unloads, after the platform: a teardown from the
// platform's own static destructors would come after the main thread's
// thread-local data, which GDAL's teardown still uses, is gone. Also the
// text and path rules every GDAL-backed stand-in applies at its edge.
#pragma once

#include "com/types.h"
#include "com/utf8.h"

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace storefound {

// Registers GDAL's drivers, installs the quiet error handler and switches
// GDAL's network access off (its HTTP requests, its network file systems
// such as "/vsicurl/", PROJ's network through GDAL), once per process;
// every call that reaches GDAL makes it first.
void EnsureGdal();

// The message of the last GDAL error on the calling thread (empty when
// there was none since the last ClearGdalError).
std::wstring LastGdalError();
void ClearGdalError();

// GDAL's UTF-8 text as wide text (lenient, com/utf8.h); empty for none.
std::wstring FromUtf8(const char* text);

// A path from outside made ready for GDAL: "\" becomes "/". An empty
// text or one holding NUL characters is E_INVALIDARG; GDAL's virtual file
// systems ("/vsi..."), URLs ("://") and driver or drive prefixes ("CSV:",
// "GPKG:", "C:") are STOREFOUND_E_PATH_REFUSED, so that each factory
// reaches files through its own driver only.
HRESULT LocalPath(std::wstring_view path, std::string& utf8);

// What stands at a local path before GDAL is given it: S_OK for a file (a
// folder when folder is true) the process may read. Otherwise
// ERROR_FILE_NOT_FOUND as an HRESULT, E_ACCESSDENIED, or
// STOREFOUND_E_WRONG_KIND for anything else (a folder where a file belongs
// or the other way round, a pipe, a device), which is never opened, so
// that nothing blocks on it.
HRESULT CheckEntry(const std::string& utf8Path, bool folder);

// CheckEntry for a dataset GDAL is to open, and STOREFOUND_E_WRONG_KIND
// when one of the files GDAL opens with it is no file either: the files of
// a folder dataset, or those beside a file that share its stem (a pipe
// named "roads.dbf" beside "roads.shp" would hold GDAL for ever).
HRESULT CheckDataset(const std::string& utf8Path, bool folder);
// The same, with the names of a file's siblings it looked at (itself
// among them; none for a folder): what GDAL may take as the files beside
// the dataset in place of reading the folder once more.
HRESULT CheckDataset(const std::string& utf8Path, bool folder, std::vector<std::string>& siblings);

// The raster drivers a path may be opened or recognised with: formats held
// in local files and read from those files alone. Drivers that describe a
// service (WMS, WMTS, WCS, WFS, HTTP, OGC API, EEDA, PLMosaic, ...) or name
// other datasets (VRT, tile indexes, catalogues, product manifests) are left
// out, so that no raster reaches the network or a file the path does not
// name. Null-terminated, as GDAL takes a driver list.
inline constexpr const char* kLocalRasterDrivers[] = {
    "GTiff", "HFA",  "AIG",  "AAIGrid", "EHdr", "ENVI",        "BT",    "DTED", "SRTMHGT", "USGSDEM", "XYZ",
    "SAGA",  "RST",  "GSAG", "GSBG",    "GS7BG", "PNG",        "JPEG",  "GIF",  "BMP",     "JP2OpenJPEG",
    "ERS",   "GRIB", "HDF5", "netCDF",  "NITF", "GPKG",        nullptr,
};

enum class Access { Read, Update };

// Where a vector dataset is kept: its file (the folder of a file
// geodatabase), the one driver that opens it, whether a text table of
// another extension than ".csv" is read as comma-separated text, and the
// driver's open options when given (a list that lives as long as the
// program; text tables have their own otherwise).
struct VectorPath {
    std::string utf8;
    const char* driver = nullptr;
    bool folder = false;
    bool forceText = false;
    const char* const* openOptions = nullptr;
    // Opened as a raster dataset rather than a vector one.
    bool raster = false;
};

// An open GDAL dataset, closed when its last holder lets go. It belongs to
// the thread that opened it. One opened for reading is opened again for
// update by the first edit (MakeWritable); the handle it had stays open
// until the dataset closes, so that layers taken from it stay valid, and
// the generation tells their holders to find their layer again. A
// GeoPackage without tables, which GDAL opens for update only, has no
// handle (null) until its first edit.
class Dataset {
public:
    Dataset(void* handle, Access access, VectorPath path = {}) noexcept
        : handle_(handle), access_(access), path_(std::move(path))
    {
    }
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    void* handle() const noexcept { return handle_; }
    bool OnOwnerThread() const noexcept { return owner_ == std::this_thread::get_id(); }
    bool writable() const noexcept { return access_ == Access::Update; }
    unsigned generation() const noexcept { return generation_; }
    // E_ACCESSDENIED when the file may not be written.
    HRESULT MakeWritable();
    // Whether a transaction this core started is open on the handle, so
    // that writers do not ask GDAL for another one on every row.
    bool InTransaction() const noexcept { return inTransaction_; }
    // Counts the writes begun through the dataset's tables (each write of
    // rows asks for the dataset to be writable first).
    unsigned writes() const noexcept { return writes_; }
    void NoteWrite() noexcept { ++writes_; }
    void SetInTransaction(bool open) noexcept { inTransaction_ = open; }

private:
    void* handle_;
    Access access_;
    VectorPath path_;
    std::vector<void*> retired_;
    unsigned generation_ = 0;
    unsigned writes_ = 0;
    bool inTransaction_ = false;
    std::thread::id owner_ = std::this_thread::get_id();
};
using DatasetRef = std::shared_ptr<Dataset>;

// Holds a dataset GDAL just created (closing it when holding fails).
HRESULT AdoptDataset(void* handle, DatasetRef& dataset);

// Opens a vector dataset with exactly its driver, read-only unless access
// is Update. A failure names its cause: CheckEntry's statuses for what
// stands at the path, STOREFOUND_E_DAMAGED for a file the driver takes for
// its own but cannot read, STOREFOUND_E_WRONG_KIND for one it does not
// take, E_ACCESSDENIED for update of a file that may not be written.
HRESULT OpenVector(const VectorPath& where, Access access, DatasetRef& dataset);

} // namespace storefound
