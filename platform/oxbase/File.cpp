/*
 * Answers questions about a path and reads the file it names through one descriptor. Exists and
 * GetLength ask the system by path and need no Open, while Read works on the descriptor that Open
 * stores in fd_ and Close gives up. A path the system cannot take counts as a file that is not
 * there.
 */
#include "oxbase/File.h"

#include "com/errors.h"
#include "com/readfile.h"
#include "com/utf8.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's form of a path; false for one that no system call takes.
bool SystemPath(std::wstring_view path, std::string& system)
{
    // A null character would end the C string early, so a path "a\0b" would reach the system as
    // "a".
    if (path.empty() || path.find(L'\0') != std::wstring_view::npos)
        return false;
    try {
        system = platform::SystemPathFromWide(path);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool File::Exists() const
{
    std::string system;
    struct stat info {};
    return SystemPath(path_, system) && ::stat(system.c_str(), &info) == 0;
}

LONGLONG File::GetLength() const
{
    std::string system;
    struct stat info {};
    if (!SystemPath(path_, system) || ::stat(system.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<LONGLONG>(info.st_size);
}

bool File::Open()
{
    // Closing first means that a failed Open leaves no file open, not the previous one.
    Close();
    std::string system;
    platform::ReadOnlyFile file;
    if (!SystemPath(path_, system) || FAILED(file.Open(system)))
        return false;
    fd_ = file.Release();
    return true;
}

HRESULT File::Read(void* buffer, DWORD size, DWORD* read)
{
    RETURN_IF_NULL_OUT(read);
    *read = 0;
    RETURN_HR_IF(E_UNEXPECTED, fd_ < 0);
    RETURN_HR_IF_NULL(E_POINTER, buffer);
    for (;;) {
        // A signal may interrupt the call before any data came, so it is repeated. S_OK with fewer
        // bytes than asked is normal, and with zero bytes for a nonzero size it means the end.
        const ssize_t got = ::read(fd_, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        RETURN_HR_IF(STG_E_READFAULT, got < 0);
        *read = static_cast<DWORD>(got);
        return S_OK;
    }
}

void File::Close() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
