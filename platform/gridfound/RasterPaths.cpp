/*
 * Classifies raster paths and gives guarded access to local folders and files. IsDatasetURL and
 * IsSubDataset judge by the text alone and touch neither network nor disk. The two exists helpers
 * first rule out cloud storage and addresses through IsLocalPath, and only then ask the file
 * system. The directory cursor passes its work on to a DirectoryCursor held behind a private
 * state.
 */
#include "gridfound/RasterPaths.h"

#include "com/casefold.h"
#include "gridfound/StaticFunctions.h"
#include "oxbase/DirectoryCursor.h"
#include "oxbase/FileSystemPath.h"

#include <array>

namespace gridfound {
namespace {

constexpr std::array<std::wstring_view, 3> kServiceSegments = {L"ImageServer", L"MapServer", L"WCSServer"};
constexpr std::array<std::wstring_view, 9> kRasterFileExtensions = {
    L".tif", L".tiff", L".jp2", L".png", L".jpg", L".jpeg", L".img", L".mrf", L".crf",
};
constexpr std::array<std::wstring_view, 3> kSubDatasetDrivers = {L"NETCDF:", L"HDF5:", L"NITF_IM:"};

bool IsDigits(std::wstring_view text) noexcept
{
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring_view::npos;
}

} // namespace

bool IsDatasetURL(std::wstring_view path) noexcept
{
    std::wstring_view rest;
    if (kavo::StartsWithNoCase(path, L"https://"))
        rest = path.substr(8);
    else if (kavo::StartsWithNoCase(path, L"http://"))
        rest = path.substr(7);
    else
        return false;
    rest = rest.substr(0, std::min(rest.find_first_of(L"?#"), rest.size()));
    const std::size_t hostEnd = rest.find(L'/');
    if (hostEnd == 0 || hostEnd == std::wstring_view::npos)
        return false;
    std::wstring_view last;
    for (std::size_t at = hostEnd + 1; at <= rest.size();) {
        const std::size_t end = std::min(rest.find(L'/', at), rest.size());
        const std::wstring_view segment = rest.substr(at, end - at);
        // A service segment counts at any depth after the host, whatever follows it; file
        // extensions are tested only on the last segment that is not empty.
        for (std::wstring_view service : kServiceSegments)
            if (kavo::EqualsNoCase(segment, service))
                return true;
        if (!segment.empty())
            last = segment;
        at = end + 1;
    }
    for (std::wstring_view extension : kRasterFileExtensions)
        if (last.size() > extension.size() && kavo::EndsWithNoCase(last, extension))
            return true;
    return false;
}

bool IsSubDataset(std::wstring_view path) noexcept
{
    for (std::wstring_view driver : kSubDatasetDrivers) {
        if (!kavo::StartsWithNoCase(path, driver))
            continue;
        std::wstring_view rest = path.substr(driver.size());
        if (rest.starts_with(L'"')) {
            const std::size_t close = rest.find(L'"', 1);
            // The quoted file must not be empty and a colon must follow the closing quote. In
            // NETCDF:"a.nc":t the rest begins at the first quote, close is 5 and the colon is at
            // 6; the size test keeps that index in range.
            return close != std::wstring_view::npos && close > 1 && close + 1 < rest.size() && rest[close + 1] == L':';
        }
        // NITF's images by number: NITF_IM:n:file.
        const std::size_t colon = rest.find(L':');
        return driver == L"NITF_IM:" && colon != std::wstring_view::npos && IsDigits(rest.substr(0, colon)) &&
               colon + 1 < rest.size();
    }
    return false;
}

} // namespace gridfound

namespace RasterUtil {

std::wstring GetRasterStoreDataPath(std::wstring_view path) { return std::wstring(path); }

} // namespace RasterUtil

namespace RasterUtil {
namespace {

// Cloud storage and addresses are never local folders or files here.
bool IsLocalPath(std::wstring_view path)
{
    // The copy is needed because IsCloudStorage takes null-terminated text, which a view does not
    // promise.
    return !path.empty() && !IsCloudStorage(std::wstring(path).c_str()) &&
           path.find(L"://") == std::wstring_view::npos;
}

} // namespace

bool FolderExistsHelper(std::wstring_view path) { return IsLocalPath(path) && FileSystemPath(path).IsDirectory(); }

bool FileExistsHelper(std::wstring_view path) { return IsLocalPath(path) && FileSystemPath(path).IsFile(); }

struct VSIDirectoryCursor::State {
    State(std::wstring_view folder, std::wstring_view pattern) : cursor(folder, pattern) {}
    DirectoryCursor cursor;
};

VSIDirectoryCursor::VSIDirectoryCursor(std::wstring_view folder, std::wstring_view pattern)
    : state_(std::make_unique<State>(folder, pattern))
{
}

// Defined here because destroying the unique_ptr needs the complete State type.
VSIDirectoryCursor::~VSIDirectoryCursor() = default;

bool VSIDirectoryCursor::Next(std::wstring& name) { return state_->cursor.Next(name); }

} // namespace RasterUtil
