/*
 * Provides Windows file and URL helpers on top of POSIX calls. Wide paths are converted to system
 * paths, the system call runs, and its errno is turned into a last-error code; _wrename reports
 * through errno itself. Exceptions are caught in the functions that convert paths, so none reaches
 * their callers. The two URL tests look at the text alone and open nothing.
 */
#include "com/files.h"

#include "com/bstr.h"
#include "com/loader.h"

#include "com/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Codes without a closer match become ERROR_INVALID_PARAMETER.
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

// The result has two meanings. For "/tmp", a buffer of 5 receives the text and the call returns 4,
// the length; a buffer of 4 is left alone and the call returns 5, the size needed with the
// terminator.
DWORD GetCurrentDirectoryW(DWORD chars, LPWSTR buffer)
{
    try {
        // With a null buffer, getcwd allocates the result with malloc, so free must release it.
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

// Follows the C runtime's convention: 0 or -1, with the reason in errno and not in the last error.
int _wrename(const wchar_t* oldPath, const wchar_t* newPath)
{
    try {
        if (!oldPath || !*oldPath || !newPath || !*newPath) {
            errno = ENOENT;
            return -1;
        }
        const std::string from = platform::SystemPathFromWide(oldPath);
        const std::string to = platform::SystemPathFromWide(newPath);
        // The kernel refuses an existing target in the same step as the
        // rename, so nothing can slip in between a test and the move.
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : -1;
    } catch (...) {
        // Set by hand, since a C++ exception leaves no useful errno behind.
        errno = ENOMEM;
        return -1;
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
        // lstat examines the link itself, so a symbolic link is refused below as not being a
        // regular file.
        if (::lstat(system.c_str(), &info) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        // Directories, pipes and devices are turned down as well.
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

DWORD GetFileAttributesW(LPCWSTR path)
{
    try {
        if (!path || !*path) {
            SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
            return INVALID_FILE_ATTRIBUTES;
        }
        const std::wstring_view text(path);
        // Network paths are answered from the text, without asking the file system.
        if (text.starts_with(L"\\\\") || text.starts_with(L"//")) {
            SetLastError(static_cast<DWORD>(ERROR_BAD_NETPATH));
            return INVALID_FILE_ATTRIBUTES;
        }
        const std::string system = platform::SystemPathFromWide(path);
        struct stat info {};
        // stat follows links, so the attributes are those of the target, and a dangling link
        // counts as not found.
        if (::stat(system.c_str(), &info) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return INVALID_FILE_ATTRIBUTES;
        }
        DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        // Read-only means that neither owner, group nor others has a write bit. Whether the
        // calling process may write is not tested.
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            attributes |= FILE_ATTRIBUTE_READONLY;
        return attributes;
    } catch (...) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return INVALID_FILE_ATTRIBUTES;
    }
}

// The path is copied unchanged. On success the caller owns the string and frees it with
// SysFreeString.
BOOL OxConvertShort2LongNames(LPCWSTR path, BSTR* longForm)
{
    if (!path || !longForm)
        return FALSE;
    *longForm = SysAllocString(path);
    return *longForm ? TRUE : FALSE;
}

BOOL PathIsURLW(LPCWSTR path)
{
    if (!path)
        return FALSE;
    const std::wstring_view text(path);
    auto isLetter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
    // Setting bit 0x20 lowers a letter: 'F' is 0x46 and becomes 0x66, 'f'. The colon, 0x3A,
    // already has that bit and stays as it is.
    if (text.size() >= 5 && std::equal(text.begin(), text.begin() + 5, L"file:",
                                       [](wchar_t a, wchar_t b) { return (a | 0x20) == b; }))
        return TRUE;
    if (text.size() >= 4 && std::equal(text.begin(), text.begin() + 4, L"www.",
                                       [](wchar_t a, wchar_t b) { return (a | 0x20) == b; }))
        return TRUE;
    std::size_t letters = 0;
    while (letters < text.size() && isLetter(text[letters]))
        ++letters;
    return letters > 0 && text.substr(letters).starts_with(L"://") ? TRUE : FALSE;
}

// A bad call gives E_INVALIDARG, while text that is not a URL gives S_FALSE. S_FALSE is also a
// success code, so callers must compare with S_OK rather than use SUCCEEDED.
HRESULT IsValidURL(IUnknown*, LPCWSTR url, DWORD reserved)
{
    if (!url || reserved != 0)
        return E_INVALIDARG;
    const std::wstring_view text(url);
    auto isLetter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
    auto inScheme = [&](wchar_t c) { return isLetter(c) || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.'; };
    const std::size_t colon = text.find(L':');
    // At least two characters must precede the colon, which keeps a drive path such as "C:\x" from
    // passing. The npos test comes before text[0] and begin() + colon, which need a colon to
    // exist.
    if (colon < 2 || colon == std::wstring_view::npos || !isLetter(text[0]) ||
        !std::all_of(text.begin(), text.begin() + colon, inScheme))
        return S_FALSE;
    const std::wstring_view rest = text.substr(colon + 1);
    // Spaces and control characters are refused anywhere after the colon.
    if (rest.empty() || std::any_of(rest.begin(), rest.end(), [](wchar_t c) { return c <= L' ' || c == 0x7F; }))
        return S_FALSE;
    std::wstring scheme(text.substr(0, colon));
    // Digits, '+', '-' and '.' already have bit 0x20 set, so only capital letters change.
    for (wchar_t& c : scheme)
        c = static_cast<wchar_t>(c | 0x20);
    if (scheme == L"http" || scheme == L"https" || scheme == L"ftp") {
        if (!rest.starts_with(L"//"))
            return S_FALSE;
        // The host runs from after the slashes to the next '/', '?' or '#'. In "//host/x" the
        // delimiter is at 6, which gives 4 characters. Without one, the huge count is cut at the
        // end of the text.
        const std::wstring_view host = rest.substr(2, rest.find_first_of(L"/?#", 2) - 2);
        if (host.empty() || host.front() == L':' || host.front() == L'@')
            return S_FALSE;
    }
    return S_OK;
}
