/*
 * Splits and edits a catalog path as plain text, taking both slash kinds as separators; only
 * Exists goes on to ask a File object.
 */
#include "elemfound/GPCatalogPath.h"

#include "oxbase/File.h"
#include "oxbase/FileSystemPath.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

} // namespace

std::wstring GPCatalogPath::GetPath(bool withSeparator) const
{
    const auto separator = path_.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return {};
    // In a path such as "/a" the leading separator is the whole directory, so it is kept even when
    // withSeparator is false.
    if (separator == 0)
        return path_.substr(0, 1);
    return path_.substr(0, withSeparator ? separator + 1 : separator);
}

std::wstring GPCatalogPath::GetFile() const
{
    const auto separator = path_.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path_ : path_.substr(separator + 1);
}

std::wstring GPCatalogPath::GetExtension(bool withDot) const
{
    std::wstring extension = FileSystemPath(path_).GetExtension();
    if (!withDot && !extension.empty())
        extension.erase(0, 1);
    return extension;
}

std::wstring GPCatalogPath::GetBaseName() const { return FileSystemPath(path_).GetBaseName(); }

void GPCatalogPath::AppendFile(std::wstring_view name)
{
    // A slash goes in only between two non-empty parts when neither brings one: "a" and "b" give
    // "a/b".
    if (!path_.empty() && !IsSeparator(path_.back()) && !name.empty() && !IsSeparator(name.front()))
        path_ += L'/';
    path_ += name;
}

void GPCatalogPath::SetExtension(std::wstring_view extension)
{
    const auto separator = path_.find_last_of(L"\\/");
    const std::size_t start = separator == std::wstring::npos ? 0 : separator + 1;
    if (start >= path_.size())
        return;
    // A dot that only begins the last part starts no extension.
    const auto dot = path_.find_last_of(L'.');
    // In "dir.x\file" the last part starts at 6 and the dot is at 3, so the dot stays and ".shp"
    // gives "dir.x\file.shp".
    if (dot != std::wstring::npos && dot > start)
        path_.erase(dot);
    // Appended as given, so the text must bring its own dot.
    path_ += extension;
}

bool GPCatalogPath::Exists() const { return File(path_).Exists(); }
