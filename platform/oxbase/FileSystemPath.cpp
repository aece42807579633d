#include "oxbase/FileSystemPath.h"

namespace {

// The last part of a path; with passTrailing, separators at the end are
// passed over first.
std::wstring_view LastPart(std::wstring_view path, bool passTrailing)
{
    if (passTrailing)
        while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
            path.remove_suffix(1);
    if (const auto separator = path.find_last_of(L"\\/"); separator != std::wstring_view::npos)
        path.remove_prefix(separator + 1);
    return path;
}

} // namespace

std::wstring FileSystemPath::GetExtension() const
{
    const std::wstring_view name = LastPart(path_, true);
    const auto dot = name.find_last_of(L'.');
    if (dot == std::wstring_view::npos || dot == 0)
        return {};
    return std::wstring(name.substr(dot));
}

std::wstring FileSystemPath::GetBaseName() const
{
    std::wstring_view name = LastPart(path_, false);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::wstring(name);
}
