/*
 * Bounds geodatabase release numbers and handles the text of paths and dotted table names. The
 * functions keep no state and do not call each other. Callers learn of bad input from a return
 * value, an HRESULT or a bool.
 */
#include "toolrunner/GeodatabaseNames.h"

#include <algorithm>
#include <vector>

namespace GeoprocessingUtil {

LONG GetGeodatabaseVersion(LONG release) noexcept
{
    // A release outside the range is moved to the nearer bound, not rejected.
    return std::clamp(release, kavoGeodatabaseVersionBase, kavoGeodatabaseVersionNewest);
}

HRESULT TestFileSystemInvalidCharacters(std::wstring_view path) noexcept
{
    constexpr std::wstring_view kInvalid = L"<>:\"|?*";
    for (std::size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c < 0x20)
            return E_FAIL;
        // Only a colon at index 1 passes, as after a drive letter: "C:\data" is accepted, while
        // "ab:c" fails at index 2.
        if (c == L':' && i == 1)
            continue;
        if (kInvalid.find(c) != std::wstring_view::npos)
            return E_FAIL;
    }
    return S_OK;
}

} // namespace GeoprocessingUtil

namespace SqlParse {

bool ParseTableName(std::wstring_view name, std::wstring& database, std::wstring& owner, std::wstring& table)
{
    database.clear();
    owner.clear();
    table.clear();
    std::vector<std::wstring_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find(L'.', start);
        parts.push_back(name.substr(start, dot == std::wstring_view::npos ? std::wstring_view::npos : dot - start));
        if (dot == std::wstring_view::npos)
            break;
        start = dot + 1;
    }
    // An empty name gives one empty part, so "" fails here just as "a..b" and ".t" do. The three
    // outputs were cleared first and stay empty on failure.
    if (parts.size() > 3 || std::any_of(parts.begin(), parts.end(), [](std::wstring_view p) { return p.empty(); }))
        return false;
    // Parts are assigned from the right: "db.own.t" fills all three outputs, while "own.t" leaves
    // the database empty.
    table.assign(parts.back());
    if (parts.size() >= 2)
        owner.assign(parts[parts.size() - 2]);
    if (parts.size() == 3)
        database.assign(parts[0]);
    return true;
}

} // namespace SqlParse
