/*
 * Rewrites separators character by character and builds the folder and prefix operations on that,
 * so that both spellings of a path compare alike.
 */
#include "dataelements/CatalogPaths.h"

#include "com/casefold.h"
#include "elemfound/GPCatalogPath.h"

namespace kavo {

std::wstring Backslashed(std::wstring_view path)
{
    std::wstring text(path);
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    return text;
}

std::wstring WithPathSeparators(std::wstring_view path)
{
    // "/d/x" counts as local, while "//host/x", "/\x" and a lone "/" do not and get backslashes.
    const bool local = path.size() > 1 && path[0] == L'/' && path[1] != L'/' && path[1] != L'\\';
    return local ? std::wstring(path) : Backslashed(path);
}

std::wstring NormalizeCatalogPath(std::wstring_view path)
{
    if (path.empty())
        return {};
    return GPCatalogPath(WithPathSeparators(path)).GetPath(false);
}

bool StartsWithFolder(std::wstring_view path, std::wstring_view folder)
{
    return path.size() >= folder.size() && EqualsNoCase(Backslashed(path.substr(0, folder.size())), Backslashed(folder));
}

} // namespace kavo
