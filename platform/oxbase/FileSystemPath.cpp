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
#include <algorithm>

std::wstring FileSystemPath::GetBaseName() const
{
    std::wstring_view name = LastPart(path_, false);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::wstring(name);
}

bool FileSystemPath::JoinBelow(std::wstring_view child, std::wstring& joined) const
{
    constexpr std::wstring_view kSeparators = L"\\/";
    if (child.empty() || kSeparators.find(child.front()) != std::wstring_view::npos)
        return false;
    if (child.size() >= 2 && child[1] == L':')
        return false;
    for (std::size_t start = 0; start <= child.size();) {
        const auto end = std::min(child.find_first_of(kSeparators, start), child.size());
        if (child.substr(start, end - start) == L"..")
            return false;
        start = end + 1;
    }
    const wchar_t separator =
        path_.find(L'\\') == std::wstring::npos && path_.find(L'/') != std::wstring::npos ? L'/' : L'\\';
    std::wstring result = path_;
    if (!result.empty() && kSeparators.find(result.back()) == std::wstring_view::npos)
        result += separator;
    result += child;
    joined = std::move(result);
    return true;
}
