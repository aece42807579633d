// The extensions that decide a catalog path's road: the data extensions
// the system knows, and those that send a path to the catalog path parsers
// at once. Both are sorted by CaseInsensitiveLess, so a look-up is a binary
// search that allocates nothing.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace kavo {

inline constexpr std::array<std::wstring_view, 68> kKnownDataExtensions = {
    L".asc",  L".bdc",  L".bil",         L".bip",  L".bmp",  L".bsq",    L".cit",  L".cot",  L".csv",
    L".dbconn", L".dbf", L".dgn",        L".dt0",  L".dt1",  L".dt2",    L".dt3",  L".dt4",  L".dt5",
    L".dt6",  L".dt7",  L".dt8",         L".dt9",  L".dwg",  L".dwt",    L".dxf",  L".edg",  L".ers",
    L".gdb",  L".geodatabase", L".gif",  L".gis",  L".gpkg", L".hdf",    L".hgt",  L".ifc",  L".img",
    L".jp2",  L".jpg",  L".kml",         L".kmz",  L".knowledgegraph",   L".lan",  L".lgg",  L".mdb",
    L".mfc",  L".nd",   L".ntf",         L".ovr",  L".png",  L".pyt",    L".quvt", L".raw",  L".rc",
    L".rpf",  L".rvt",  L".sdc",         L".shp",  L".sid",  L".sqlite", L".tab",  L".tbx",  L".tif",
    L".toc",  L".txt",  L".uai",         L".xls",  L".xlsx", L".zor",
};

inline constexpr std::array<std::wstring_view, 11> kParserExtensions = {
    L".loc", L".lyr", L".lyrx", L".mxd", L".mxt", L".pagx", L".pmf", L".prj", L".vmnd", L".wex", L".zozu",
};

// Both tables are in folded (lower-case) form and sorted as plain texts,
// which for them is the order of CaseInsensitiveLess: a folded extension
// is searched in them as it is.
constexpr bool IsFoldedAndSorted(const auto& table) noexcept
{
    for (std::wstring_view entry : table)
        for (wchar_t c : entry)
            if (c >= L'A' && c <= L'Z')
                return false;
    return std::is_sorted(table.begin(), table.end());
}
static_assert(IsFoldedAndSorted(kKnownDataExtensions) && IsFoldedAndSorted(kParserExtensions));

// The extension of a path's last part, with its point, as a view into the
// path: its last "." begins it; empty when the part has none or begins with
// its only dot. One trailing separator ("\" or "/") is passed over.
constexpr std::wstring_view ExtensionOfPath(std::wstring_view path) noexcept
{
    if (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.remove_suffix(1);
    // One pass from the end: the first point or separator met decides.
    for (std::size_t i = path.size(); i-- > 0;) {
        const wchar_t c = path[i];
        if (c == L'\\' || c == L'/')
            return {};
        if (c == L'.')
            return i == 0 || path[i - 1] == L'\\' || path[i - 1] == L'/' ? std::wstring_view() : path.substr(i);
    }
    return {};
}

} // namespace kavo
