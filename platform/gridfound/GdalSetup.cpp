#include "GdalSetup.h"

#include "../com/SystemText.h"
#include "com/errors.h"
#include "gridfound/Raster.h"

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <mutex>

namespace gridfound {
namespace {

// GDAL keeps each thread's last error itself; the handler only keeps it
// from being printed.
void QuietHandler(CPLErr, CPLErrorNum, const char*) {}

} // namespace

void EnsureGdal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CPLSetErrorHandler(QuietHandler);
        GDALAllRegister();
    });
}

HRESULT LocalPath(std::wstring_view path, std::string& utf8)
{
    RETURN_HR_IF(GRIDFOUND_E_BAD_PATH, path.empty() || path.find(L'\0') != std::wstring_view::npos);
    std::wstring plain(path);
    std::replace(plain.begin(), plain.end(), L'\\', L'/');
    RETURN_HR_IF(GRIDFOUND_E_BAD_PATH, plain.starts_with(L"/vsi") || plain.find(L"://") != std::wstring::npos);
    // "NAME:" before any folder names a GDAL driver's own syntax (or a drive).
    const auto colon = plain.find(L':');
    RETURN_HR_IF(GRIDFOUND_E_BAD_PATH, colon != std::wstring::npos && colon < plain.find(L'/'));
    utf8 = platform::SystemFromWide(plain);
    return S_OK;
}

} // namespace gridfound
