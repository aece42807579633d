/*
 * Tells what kind of raster source a path or address names. Most tests settle what they can from
 * the text; where that is not enough, a local path is converted and checked, and only then shown
 * to GDAL or read. Each GDAL identification is preceded by EnsureGdal and followed by
 * ClearGdalError, so a refusal leaves no error behind for later calls. Null paths are read as
 * empty text through TextOf.
 */
#include "gridfound/StaticFunctions.h"

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/stream.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "storefound/GdalSession.h"

#include <gdal.h>

#include <fstream>
#include <string>
#include <string_view>

namespace {

// The null test is needed because building a view from a null pointer is undefined.
std::wstring_view TextOf(const wchar_t* path) { return path ? std::wstring_view(path) : std::wstring_view(); }

// Whether the GDAL driver takes the local regular file at the path;
// nothing but a readable file is shown to GDAL.
bool DriverIdentifies(std::wstring_view path, const char* driver)
{
    std::string utf8;
    if (FAILED(storefound::LocalPath(path, utf8)) || FAILED(storefound::CheckEntry(utf8, false)))
        return false;
    storefound::EnsureGdal();
    // GDAL expects a null-terminated list; naming one driver keeps the others from claiming the
    // file.
    const char* const drivers[] = {driver, nullptr};
    const bool identified = GDALIdentifyDriverEx(utf8.c_str(), GDAL_OF_RASTER, drivers, nullptr) != nullptr;
    storefound::ClearGdalError();
    return identified;
}

bool IsWebAddress(std::wstring_view text)
{
    return kavo::StartsWithNoCase(text, L"http://") || kavo::StartsWithNoCase(text, L"https://");
}

} // namespace

namespace RasterUtil {

int IsNetCDF(const wchar_t* path)
{
    const std::wstring_view text = TextOf(path);
    if (text.empty() || IsWebAddress(text))
        return 0;
    // A known extension is enough, so the answer is 1 even when no such file exists. Other names
    // are decided by the file itself.
    for (const std::wstring_view extension : {L".nc", L".nc4", L".cdf"})
        if (kavo::EndsWithNoCase(text, extension))
            return 1;
    return DriverIdentifies(text, "netCDF") ? 1 : 0;
}

int IsNITFDataset(const wchar_t* path, IUnknown*, IUnknown*)
{
    const std::wstring_view text = TextOf(path);
    if (text.empty() || IsWebAddress(text))
        return 0;
    return DriverIdentifies(text, "NITF") ? 1 : 0;
}

bool IsCRF(const wchar_t* path)
{
    std::wstring_view text = TextOf(path);
    // Trailing separators are dropped so that "C:\a.crf\" is judged like "C:\a.crf".
    while (!text.empty() && (text.back() == L'\\' || text.back() == L'/'))
        text.remove_suffix(1);
    return kavo::EndsWithNoCase(text, L".crf");
}

bool IsCloudStorage(const wchar_t* path)
{
    const std::wstring lowered = kavo::FoldedText(TextOf(path));
    const std::size_t found = lowered.find(L".acs");
    if (found == std::wstring::npos)
        return false;
    // The 4 is the length of ".acs", which must end a path element: "C:\s.acs\a.tif" and
    // "C:\s.acs" count, "C:\s.acsx" does not.
    const std::size_t after = found + 4;
    return after == lowered.size() || lowered[after] == L'\\' || lowered[after] == L'/';
}

int IsImageServiceURL(const wchar_t* url)
{
    const std::wstring_view text = TextOf(url);
    if (!IsWebAddress(text))
        return 0;
    const std::wstring lowered = kavo::FoldedText(text);
    for (std::size_t at = lowered.find(L"/imageserver"); at != std::wstring::npos;
         at = lowered.find(L"/imageserver", at + 1)) {
        const std::size_t after = at + 12;
        if (after == lowered.size() || lowered[after] == L'/' || lowered[after] == L'?')
            return 1;
    }
    return 0;
}

int IsZarr(const wchar_t* path)
{
    std::wstring_view text = TextOf(path);
    if (text.empty() || IsWebAddress(text))
        return 0;
    while (!text.empty() && (text.back() == L'\\' || text.back() == L'/'))
        text.remove_suffix(1);
    // Tested after the separators are gone, and without looking at the disk.
    if (kavo::EndsWithNoCase(text, L".zarr"))
        return 1;
    return DriverIdentifies(text, "Zarr") ? 1 : 0;
}

int IsEMIT_NC(const wchar_t* path)
{
    const std::wstring_view text = TextOf(path);
    if (IsWebAddress(text) || !kavo::EndsWithNoCase(text, L".nc"))
        return 0;
    const std::size_t separator = text.find_last_of(L"\\/");
    // Only the last path element is compared, so a folder named "EMIT_x" does not make the files
    // in it match.
    const std::wstring_view name = separator == std::wstring_view::npos ? text : text.substr(separator + 1);
    return kavo::StartsWithNoCase(name, L"EMIT_") ? 1 : 0;
}

int IsNDVRT(const wchar_t* path)
{
    const std::wstring_view text = TextOf(path);
    if (IsWebAddress(text) || !kavo::EndsWithNoCase(text, L".vrt"))
        return 0;
    std::string utf8;
    if (FAILED(storefound::LocalPath(text, utf8)) || FAILED(storefound::CheckEntry(utf8, false)))
        return 0;
    std::ifstream file(utf8, std::ios::binary);
    // Only the first 4096 bytes are searched, so a "<Group" that starts later is not found. The
    // buffer is then cut to what was read; a file that cannot be opened leaves it empty and gives
    // 0.
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head.find("<Group") != std::string::npos ? 1 : 0;
}

} // namespace RasterUtil

namespace gridfound {

// The explicit view selects the other overload; passing url itself would call this function again
// without end.
int IsDatasetURL(wchar_t* url) { return url && IsDatasetURL(std::wstring_view(url)) ? 1 : 0; }

bool IsRasterDataset(const wchar_t* path, int /*flags*/)
{
    const std::wstring_view text = TextOf(path);
    if (text.empty() || RasterUtil::IsCloudStorage(path))
        return false;
    // Web addresses are decided by their text and never reach the local path checks or GDAL.
    if (IsWebAddress(text))
        return IsDatasetURL(text);
    // The files GDAL reads beside the file (a header, a world file) are
    // checked too, so that no pipe among them holds the identification.
    std::string utf8;
    if (FAILED(storefound::LocalPath(text, utf8)) || FAILED(storefound::CheckDataset(utf8, false)))
        return false;
    storefound::EnsureGdal();
    const bool identified =
        GDALIdentifyDriverEx(utf8.c_str(), GDAL_OF_RASTER, storefound::kLocalRasterDrivers, nullptr) != nullptr;
    storefound::ClearGdalError();
    return identified;
}

} // namespace gridfound

#define VELTRAXIS_STATIC_LIBS_FOLDER_gridfound VELTRAXIS_DEFINE_STAND_IN
#include "com/StaticLibsSelect.h"
