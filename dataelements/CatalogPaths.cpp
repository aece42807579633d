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

std::wstring NormalizeCatalogPath(std::wstring_view path)
{
    if (path.empty())
        return {};
    return GPCatalogPath(Backslashed(path)).GetPath(false);
}

bool StartsWithFolder(std::wstring_view path, std::wstring_view folder)
{
    return path.size() >= folder.size() && EqualsNoCase(Backslashed(path.substr(0, folder.size())), Backslashed(folder));
}

} // namespace kavo
