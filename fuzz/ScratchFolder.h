// The empty working folder a path fuzz target runs in: made under the
// temporary folder, entered for the run, and removed with everything in it
// at exit. Paths that leave it would reach the machine's own files, whose
// number and size no input bounds, so a target keeps to texts that stay
// inside.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cwctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzztarget {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : root_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root_);
        std::filesystem::current_path(root_);
    }
    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(root_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    bool IsEmpty() const
    {
        return std::filesystem::directory_iterator(root_) == std::filesystem::directory_iterator();
    }
    // How many files and folders the folder holds, at any depth.
    std::size_t EntryCount() const
    {
        std::size_t count = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(root_);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            ++count;
        return count;
    }

private:
    std::filesystem::path root_;
};

// How many files and folders the folder holds, at any depth.
inline std::size_t EntriesIn(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

// A document-model connection text ("CIMWKSP=", "CIMDATA=") opens the
// workspace its XML names, which no "/" of a path may reach: a "/" only in
// the tags' "</" and "/>", no "\\" and no character reference.
inline bool ConnectionTextNamesNoPath(std::wstring_view path)
{
    std::size_t start = std::wstring_view::npos;
    for (std::wstring_view prefix : {std::wstring_view(L"CIMWKSP="), std::wstring_view(L"CIMDATA=")})
        start = std::min(start, path.find(prefix));
    if (start == std::wstring_view::npos)
        return true;
    const std::wstring_view rest = path.substr(start);
    for (std::size_t at = 0; at < rest.size(); ++at) {
        if (rest[at] == L'\\' || rest[at] == L'&')
            return false;
        if (rest[at] == L'/' && !(at > 0 && rest[at - 1] == L'<') && !(at + 1 < rest.size() && rest[at + 1] == L'>'))
            return false;
    }
    return true;
}

// Whether a path text names only what lies under the working folder: no
// separator at its start and no ".." step. Leading blanks count for
// nothing, as the path parsers trim them; drives, driver prefixes and
// GDAL's virtual file systems the local path check refuses already. A
// document-model connection text must name no path (above).
inline bool StaysInside(std::wstring_view path)
{
    if (!ConnectionTextNamesNoPath(path))
        return false;
    const auto separator = [](wchar_t c) { return c == L'/' || c == L'\\'; };
    while (!path.empty() && std::iswspace(path.front()))
        path.remove_prefix(1);
    if (!path.empty() && separator(path.front()))
        return false;
    for (std::size_t at = 0; at + 1 < path.size(); ++at) {
        const bool stepStart = at == 0 || separator(path[at - 1]);
        const bool stepEnd = at + 2 == path.size() || separator(path[at + 2]);
        if (stepStart && stepEnd && path[at] == L'.' && path[at + 1] == L'.')
            return false;
    }
    return true;
}

} // namespace fuzztarget
