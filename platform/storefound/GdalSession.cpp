#include "GdalSession.h"

#include "com/errors.h"
#include "oxbase/Utf8Text.h"

#include <cpl_error.h>
#include <gdal.h>

#include <cwctype>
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

std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<char32_t>(text[i]);
        if (c < 0x110000)
            AppendUtf8(out, c);
        else
            out += '?';
    }
    return out;
}

std::wstring FromUtf8(const char* text)
{
    std::wstring out;
    if (!text)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        std::uint32_t c = *p++;
        int follow = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && follow == 0) {
            out += L'\xFFFD';
            continue;
        }
        c &= follow == 3 ? 0x07 : follow == 2 ? 0x0F : follow == 1 ? 0x1F : 0x7F;
        bool broken = false;
        for (int i = 0; i < follow; ++i) {
            if ((*p & 0xC0) != 0x80) {
                broken = true;
                break;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        out += broken ? L'\xFFFD' : static_cast<wchar_t>(c);
    }
    return out;
}

HRESULT LocalPath(std::wstring_view path, std::string& utf8)
{
    RETURN_HR_IF(E_INVALIDARG, path.empty() || path.find(L'\0') != std::wstring_view::npos);
    std::wstring normal(path);
    for (wchar_t& c : normal)
        if (c == L'\\')
            c = L'/';
    std::wstring folded = normal;
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    RETURN_HR_IF(E_INVALIDARG, folded.find(L"/vsi") != std::wstring::npos || folded.starts_with(L"vsi"));
    RETURN_HR_IF(E_INVALIDARG, folded.find(L"://") != std::wstring::npos);
    // A prefix before the first separator ("CSV:", "PG:", "C:") is a driver
    // or a drive, never part of a local path here.
    const std::size_t colon = normal.find(L':');
    RETURN_HR_IF(E_INVALIDARG, colon != std::wstring::npos && colon < normal.find(L'/'));
    utf8 = ToUtf8(normal);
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
