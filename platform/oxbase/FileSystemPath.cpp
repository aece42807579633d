#include "oxbase/FileSystemPath.h"

std::wstring FileSystemPath::GetBaseName() const
{
    std::wstring_view name = path_;
    if (const auto separator = name.find_last_of(L"\\/"); separator != std::wstring_view::npos)
        name.remove_prefix(separator + 1);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::wstring(name);
}
