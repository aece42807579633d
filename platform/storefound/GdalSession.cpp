#include "storefound/GdalSession.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "storefound/StorefoundTypes.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_http.h>
#include <cpl_string.h>
#include <cpl_vsi_virtual.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <mutex>

namespace storefound {
namespace {

// GDAL keeps the last error of each thread itself; the handler only keeps
// it from being printed.
void QuietHandler(CPLErr, CPLErrorNum, const char*) {}

std::once_flag g_once;

// Stands in for each of GDAL's network file systems: nothing opens, nothing
// exists, no folder lists.
class NoNetworkFileSystem final : public VSIFilesystemHandler {
public:
    VSIVirtualHandle* Open(const char*, const char*, bool setError, CSLConstList) override
    {
        if (setError)
            VSIError(VSIE_FileError, "network file systems are switched off");
        errno = EACCES;
        return nullptr;
    }
    int Stat(const char*, VSIStatBufL*, int) override
    {
        errno = EACCES;
        return -1;
    }
    char** ReadDirEx(const char*, int) override { return nullptr; }
    bool IsLocal(const char*) override { return false; }
};

// Every HTTP request GDAL's drivers would make fails at once, unsent.
CPLHTTPResult* RefuseRequest(const char*, CSLConstList, GDALProgressFunc, void*, CPLHTTPFetchWriteFunc, void*, void*)
{
    auto* result = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
    result->nStatus = 1;
    result->pszErrBuf = CPLStrdup("network access is switched off");
    return result;
}

// GDAL's network file systems ("/vsicurl/", the cloud stores and their
// "_streaming" forms) are replaced by one that refuses; the ones they
// replace stay reachable, as GDAL owns what is installed.
void SwitchOffNetworkFileSystems()
{
    static auto* replaced = new std::vector<VSIFilesystemHandler*>;
    const CPLStringList prefixes(VSIGetFileSystemsPrefixes());
    for (int i = 0; i < prefixes.size(); ++i) {
        const std::string prefix = prefixes[i];
        std::string base = prefix;
        constexpr std::string_view streaming = "_streaming/";
        if (base.ends_with(streaming))
            base = base.substr(0, base.size() - streaming.size()) + "/";
        if (VSIIsLocal(prefix.c_str()) && VSIIsLocal(base.c_str()))
            continue;
        replaced->push_back(VSIFileManager::GetHandler(prefix.c_str()));
        VSIFileManager::InstallHandler(prefix, new NoNetworkFileSystem);
    }
}

} // namespace

void EnsureGdal()
{
    std::call_once(g_once, [] {
        CPLSetErrorHandler(QuietHandler);
        GDALAllRegister();
        // No stand-in connects anywhere on its own: GDAL's requests, its
        // network file systems and PROJ's grids through GDAL stay local.
        CPLHTTPSetFetchCallback(&RefuseRequest, nullptr);
        SwitchOffNetworkFileSystems();
        OSRSetPROJEnableNetwork(FALSE);
    });
}

std::wstring LastGdalError() { return FromUtf8(CPLGetLastErrorMsg()); }

void ClearGdalError() { CPLErrorReset(); }

std::wstring FromUtf8(const char* text) { return text ? WideFromUtf8(text) : std::wstring(); }

HRESULT LocalPath(std::wstring_view path, std::string& utf8)
{
    RETURN_HR_IF(E_INVALIDARG, path.empty() || path.find(L'\0') != std::wstring_view::npos);
    std::wstring normal(path);
    for (wchar_t& c : normal)
        if (c == L'\\')
            c = L'/';
    // GDAL's prefixes fold in ASCII only.
    const std::wstring folded = kavo::FoldedAscii(normal);
    RETURN_HR_IF(STOREFOUND_E_PATH_REFUSED, folded.find(L"/vsi") != std::wstring::npos || folded.starts_with(L"vsi"));
    RETURN_HR_IF(STOREFOUND_E_PATH_REFUSED, folded.find(L"://") != std::wstring::npos);
    // A prefix before the first separator ("CSV:", "PG:", "C:") is a driver
    // or a drive, never part of a local path here.
    const std::size_t colon = normal.find(L':');
    RETURN_HR_IF(STOREFOUND_E_PATH_REFUSED, colon != std::wstring::npos && colon < normal.find(L'/'));
    utf8 = Utf8FromWide(normal);
    return S_OK;
}

HRESULT CheckEntry(const std::string& utf8Path, bool folder)
{
    struct stat info {};
    if (::stat(utf8Path.c_str(), &info) != 0)
        return errno == EACCES ? E_ACCESSDENIED : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    RETURN_HR_IF(STOREFOUND_E_WRONG_KIND, folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode));
    const int needed = folder ? R_OK | X_OK : R_OK;
    RETURN_HR_IF(E_ACCESSDENIED, ::faccessat(AT_FDCWD, utf8Path.c_str(), needed, AT_EACCESS) != 0);
    return S_OK;
}

namespace {

// CheckDataset, keeping the names of a file's siblings when asked.
HRESULT CheckDatasetFiles(const std::string& utf8Path, bool folder, std::vector<std::string>* siblings)
{
    RETURN_IF_FAILED(CheckEntry(utf8Path, folder));
    namespace fs = std::filesystem;
    const fs::path path(utf8Path);
    // A folder's files, or the files beside a file that share its stem
    // ("roads.dbf", "roads.shx", "city.gpkg-wal"), which GDAL opens with it.
    std::string stem = path.stem().string() + ".";
    for (char& c : stem)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder ? path : path.parent_path(), error)) {
        if (!folder) {
            std::string name = entry.path().filename().string();
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!name.starts_with(stem))
                continue;
        }
        // The listing tells each entry's kind; only a link is followed.
        std::error_code kind;
        fs::file_status status = entry.symlink_status(kind);
        if (!kind && fs::is_symlink(status))
            status = entry.status(kind);
        RETURN_HR_IF(STOREFOUND_E_WRONG_KIND, !kind && !fs::is_regular_file(status) && !fs::is_directory(status) &&
                                                  status.type() != fs::file_type::not_found);
        if (siblings && !folder)
            siblings->push_back(entry.path().filename().string());
    }
    return S_OK;
}

} // namespace

HRESULT CheckDataset(const std::string& utf8Path, bool folder) { return CheckDatasetFiles(utf8Path, folder, nullptr); }

HRESULT CheckDataset(const std::string& utf8Path, bool folder, std::vector<std::string>& siblings)
{
    siblings.clear();
    return CheckDatasetFiles(utf8Path, folder, &siblings);
}

namespace {

GDALDatasetH OpenWithDriver(const VectorPath& where, Access access)
{
    const char* const drivers[] = {where.driver, nullptr};
    // Text tables cannot tell an empty text from a missing one: both read
    // as null, as other tables' nulls do.
    const char* const textOptions[] = {"EMPTY_STRING_AS_NULL=YES", nullptr};
    const char* const* options = where.openOptions                          ? where.openOptions
                                 : std::string_view(where.driver) == "CSV" ? textOptions
                                                                           : nullptr;
    const unsigned flags = (where.raster ? GDAL_OF_RASTER : GDAL_OF_VECTOR) | GDAL_OF_VERBOSE_ERROR |
                           (access == Access::Update ? GDAL_OF_UPDATE : GDAL_OF_READONLY);
    const std::string path = where.forceText ? "CSV:" + where.utf8 : where.utf8;
    return GDALOpenEx(path.c_str(), flags, drivers, options, nullptr);
}

bool MayWrite(const std::string& utf8Path)
{
    return ::faccessat(AT_FDCWD, utf8Path.c_str(), W_OK, AT_EACCESS) == 0;
}

// GDAL opens a GeoPackage without tables for update only; read as the
// SQLite database it is, such a file is told from a damaged one.
bool IsEmptyGeoPackage(const VectorPath& where)
{
    if (std::string_view(where.driver) != "GPKG")
        return false;
    const char* const drivers[] = {"SQLite", nullptr};
    const std::string path = "SQLITE:" + where.utf8;
    GDALDatasetH database = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!database)
        return false;
    GIntBig tables = -1;
    if (OGRLayerH result = GDALDatasetExecuteSQL(database, "SELECT COUNT(*) FROM gpkg_contents", nullptr, nullptr)) {
        if (OGRFeatureH row = OGR_L_GetNextFeature(result)) {
            tables = OGR_F_GetFieldAsInteger64(row, 0);
            OGR_F_Destroy(row);
        }
        GDALDatasetReleaseResultSet(database, result);
    }
    GDALClose(database);
    return tables == 0;
}

} // namespace

Dataset::~Dataset()
{
    if (handle_)
        GDALClose(handle_);
    for (void* retired : retired_)
        GDALClose(retired);
}

HRESULT Dataset::MakeWritable()
{
    if (access_ == Access::Update)
        return S_OK;
    RETURN_HR_IF(E_UNEXPECTED, !path_.driver);
    RETURN_HR_IF(E_ACCESSDENIED, !MayWrite(path_.utf8));
    RETURN_IF_FAILED(CheckDataset(path_.utf8, path_.folder));
    retired_.reserve(retired_.size() + 1);
    GDALDatasetH opened = OpenWithDriver(path_, Access::Update);
    RETURN_HR_IF(E_ACCESSDENIED, !opened);
    // The reading handle's layers let go of what they read, so that they
    // hold nothing the writer waits for.
    const int count = handle_ ? GDALDatasetGetLayerCount(handle_) : 0;
    for (int i = 0; i < count; ++i)
        OGR_L_ResetReading(GDALDatasetGetLayer(handle_, i));
    if (handle_)
        retired_.push_back(handle_);
    handle_ = opened;
    access_ = Access::Update;
    ++generation_;
    return S_OK;
}

HRESULT AdoptDataset(void* handle, DatasetRef& dataset)
{
    try {
        dataset = std::make_shared<Dataset>(handle, Access::Update);
        return S_OK;
    } catch (...) {
        GDALClose(handle);
        return E_OUTOFMEMORY;
    }
}

HRESULT OpenVector(const VectorPath& where, Access access, DatasetRef& dataset)
{
    RETURN_HR_IF(E_INVALIDARG, !where.driver);
    RETURN_IF_FAILED(CheckDataset(where.utf8, where.folder));
    RETURN_HR_IF(E_ACCESSDENIED, access == Access::Update && !MayWrite(where.utf8));
    EnsureGdal();
    GDALDatasetH handle = OpenWithDriver(where, access);
    if (!handle) {
        // The driver knows its own files by their name and first bytes: one
        // it takes for its own but cannot open is damaged.
        const char* const drivers[] = {where.driver, nullptr};
        const bool ownKind = GDALIdentifyDriverEx(where.utf8.c_str(), where.raster ? GDAL_OF_RASTER : GDAL_OF_VECTOR,
                                                  drivers, nullptr) != nullptr;
        RETURN_HR_IF(ownKind ? STOREFOUND_E_DAMAGED : STOREFOUND_E_WRONG_KIND,
                     !ownKind || access == Access::Update || !IsEmptyGeoPackage(where));
        // Nothing to read yet: the dataset has no handle until an edit.
    }
    try {
        dataset = std::make_shared<Dataset>(handle, access, where);
        return S_OK;
    } catch (...) {
        GDALClose(handle);
        return E_OUTOFMEMORY;
    }
}

} // namespace storefound
