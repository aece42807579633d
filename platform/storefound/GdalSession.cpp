#include "GdalSession.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"

#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

namespace storefound {
namespace {

// GDAL keeps the last error of each thread itself; the handler only keeps
// it from being printed.
void QuietHandler(CPLErr, CPLErrorNum, const char*) {}

std::once_flag g_once;

} // namespace

void EnsureGdal()
{
    std::call_once(g_once, [] {
        CPLSetErrorHandler(QuietHandler);
        GDALAllRegister();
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
    RETURN_HR_IF(E_INVALIDARG, folded.find(L"/vsi") != std::wstring::npos || folded.starts_with(L"vsi"));
    RETURN_HR_IF(E_INVALIDARG, folded.find(L"://") != std::wstring::npos);
    // A prefix before the first separator ("CSV:", "PG:", "C:") is a driver
    // or a drive, never part of a local path here.
    const std::size_t colon = normal.find(L':');
    RETURN_HR_IF(E_INVALIDARG, colon != std::wstring::npos && colon < normal.find(L'/'));
    utf8 = Utf8FromWide(normal);
    return S_OK;
}

Dataset::~Dataset()
{
    if (handle_)
        GDALClose(handle_);
}

HRESULT AdoptDataset(void* handle, DatasetRef& dataset)
{
    try {
        dataset = std::make_shared<Dataset>(handle);
        return S_OK;
    } catch (...) {
        GDALClose(handle);
        return E_OUTOFMEMORY;
    }
}

HRESULT OpenVector(const std::string& utf8Path, const char* driver, bool update, DatasetRef& dataset,
                   const char* const* openOptions)
{
    EnsureGdal();
    const char* const drivers[] = {driver, nullptr};
    // Text tables cannot tell an empty text from a missing one: both read
    // as null, as other tables' nulls do.
    const char* const textOptions[] = {"EMPTY_STRING_AS_NULL=YES", nullptr};
    const char* const* options = openOptions ? openOptions : std::string_view(driver) == "CSV" ? textOptions : nullptr;
    const unsigned vector = GDAL_OF_VECTOR | GDAL_OF_VERBOSE_ERROR;
    GDALDatasetH handle = nullptr;
    if (update)
        handle = GDALOpenEx(utf8Path.c_str(), vector | GDAL_OF_UPDATE, drivers, options, nullptr);
    if (!handle)
        handle = GDALOpenEx(utf8Path.c_str(), vector | GDAL_OF_READONLY, drivers, options, nullptr);
    RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), !handle);
    return AdoptDataset(handle, dataset);
}

} // namespace storefound
