/*
 * Takes paths apart, joins them and asks what they name, accepting both the slash and the
 * backslash as separators. The splitting and joining work on the text alone, while Exists,
 * IsDirectory and IsFile go through KindAt to the file system. JoinBelow is the strict way to
 * join: it refuses a child whose text could lead out of the folder, which AppendFile does not
 * check.
 */
#include "oxbase/FileSystemPath.h"

#include "com/utf8.h"

#include <algorithm>

#include <sys/stat.h>

namespace {

// The last part of a path; with passTrailing, separators at the end are
// passed over first.
std::wstring_view LastPart(std::wstring_view path, bool passTrailing)
{
    // For "a/b/" this gives "b" with passTrailing and an empty part without it.
    if (passTrailing)
        while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
            path.remove_suffix(1);
    if (const auto separator = path.find_last_of(L"\\/"); separator != std::wstring_view::npos)
        path.remove_prefix(separator + 1);
    return path;
}

// The kind of what the path names (S_IFMT bits), 0 for nothing.
unsigned KindAt(const std::wstring& path)
{
    if (path.empty() || path.find(L'\0') != std::wstring::npos)
        return 0;
    try {
        struct stat info {};
        // stat follows symbolic links, so a link has the kind of its target, and one whose target
        // is missing counts as nothing.
        if (::stat(platform::SystemPathFromWide(path).c_str(), &info) != 0)
            return 0;
        return info.st_mode & S_IFMT;
    } catch (...) {
        return 0;
    }
}

wchar_t OwnSeparator(std::wstring_view path)
{
    // The slash is chosen only when the path has slashes and no backslash. "a/b" gives a slash;
    // "a", an empty path and a mixed one give a backslash.
    return path.find(L'\\') == std::wstring_view::npos && path.find(L'/') != std::wstring_view::npos ? L'/' : L'\\';
}

} // namespace

std::wstring FileSystemPath::AppendFile(std::wstring_view name) const
{
    std::wstring result = path_;
    if (!result.empty() && result.back() != L'\\' && result.back() != L'/')
        result += OwnSeparator(path_);
    result += name;
    return result;
}

std::wstring FileSystemPath::GetPath() const
{
    const auto separator = path_.find_last_of(L"\\/");
    // The separator itself is dropped, so "a/b" gives "a", "a/b/" gives "a/b" and "/a" gives an
    // empty string.
    return separator == std::wstring::npos ? std::wstring() : path_.substr(0, separator);
}

std::wstring FileSystemPath::GetFile() const { return std::wstring(LastPart(path_, false)); }

bool FileSystemPath::Exists() const { return KindAt(path_) != 0; }

bool FileSystemPath::IsDirectory() const { return KindAt(path_) == S_IFDIR; }

bool FileSystemPath::IsFile() const { return KindAt(path_) == S_IFREG; }

std::wstring FileSystemPath::GetExtension() const
{
    const std::wstring_view name = LastPart(path_, true);
    const auto dot = name.find_last_of(L'.');
    // A leading dot belongs to the name, so ".profile" has no extension. Otherwise the result
    // includes the last dot: "a.tar.gz" gives ".gz".
    if (dot == std::wstring_view::npos || dot == 0)
        return {};
    return std::wstring(name.substr(dot));
}
std::wstring FileSystemPath::GetBaseName() const
{
    // Separators at the end are not passed over here, unlike in GetExtension: "b.txt/" has the
    // extension ".txt" but an empty base name.
    std::wstring_view name = LastPart(path_, false);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::wstring(name);
}

bool FileSystemPath::JoinBelow(std::wstring_view child, std::wstring& joined) const
{
    return JoinBelow(path_, child, joined);
}

// Checks the text only and does not look at the disk, so symbolic links are not considered. When
// it returns false, joined is unchanged.
bool FileSystemPath::JoinBelow(std::wstring_view folder, std::wstring_view child, std::wstring& joined)
{
    constexpr std::wstring_view kSeparators = L"\\/";
    if (child.empty() || kSeparators.find(child.front()) != std::wstring_view::npos)
        return false;
    // A colon in second place marks a drive, as in "C:x", which would not be relative to the
    // folder.
    if ((child.size() >= 2 && child[1] == L':') || HasParentStep(child))
        return false;
    const wchar_t separator = OwnSeparator(folder);
    // Built apart from joined, so folder or child may be views into joined itself.
    std::wstring result;
    result.reserve(folder.size() + 1 + child.size());
    result.assign(folder);
    if (!result.empty() && kSeparators.find(result.back()) == std::wstring_view::npos)
        result += separator;
    result += child;
    joined = std::move(result);
    return true;
}

bool HasParentStep(std::wstring_view path) noexcept
{
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find_first_of(L"\\/", start), path.size());
        // Only a whole part counts: "a/../b" has a parent step, "a..b" has none. After the last
        // part end is the path's size, so start passes it and the loop stops.
        if (path.substr(start, end - start) == L"..")
            return true;
        start = end + 1;
    }
    return false;
}
