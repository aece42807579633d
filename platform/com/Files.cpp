#include "com/files.h"

#include "com/loader.h"

#include "com/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    case EACCES:
    case EPERM:
        return static_cast<DWORD>(ERROR_ACCESS_DENIED);
    case ENOMEM:
        return static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY);
    default:
        return static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    }
}

} // namespace

DWORD GetCurrentDirectoryW(DWORD chars, LPWSTR buffer)
{
    try {
        const std::unique_ptr<char, void (*)(void*)> raw(::getcwd(nullptr, 0), &std::free);
        if (!raw) {
            SetLastError(ErrorFromErrno(errno));
            return 0;
        }
        const std::wstring path = platform::WideFromSystem(raw.get());
        if (!buffer || chars <= path.size())
            return static_cast<DWORD>(path.size() + 1);
        path.copy(buffer, path.size());
        buffer[path.size()] = L'\0';
        return static_cast<DWORD>(path.size());
    } catch (...) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return 0;
    }
}

BOOL SetCurrentDirectoryW(LPCWSTR path)
{
    if (!path || !*path) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    try {
        if (::chdir(platform::SystemPathFromWide(path).c_str()) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return FALSE;
    }
}

BOOL DeleteFileW(LPCWSTR path)
{
    try {
        if (!path || !*path) {
            SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
            return FALSE;
        }
        const std::string system = platform::SystemPathFromWide(path);
        struct stat info {};
        if (::lstat(system.c_str(), &info) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        if (!S_ISREG(info.st_mode)) {
            SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
            return FALSE;
        }
        if (::unlink(system.c_str()) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return FALSE;
    }
}

BOOL PathIsURLW(LPCWSTR path)
{
    if (!path)
        return FALSE;
    const std::wstring_view text(path);
    auto isLetter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
    if (text.size() >= 5 && std::equal(text.begin(), text.begin() + 5, L"file:",
                                       [](wchar_t a, wchar_t b) { return (a | 0x20) == b; }))
        return TRUE;
    std::size_t letters = 0;
    while (letters < text.size() && isLetter(text[letters]))
        ++letters;
    return letters > 0 && text.substr(letters).starts_with(L"://") ? TRUE : FALSE;
}
