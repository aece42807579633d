/*
 * Opens regular files for reading and reads them up to a size limit. Open must succeed first: it
 * stores the descriptor and the file's measurements, which Read and ReadAll use. The destructor
 * closes the descriptor unless Release has handed it over.
 */
#include "com/readfile.h"

#include "com/errors.h"
#include "com/stream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

HRESULT OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case EACCES:
    case EPERM:
    case ELOOP: // a link, where links are refused
        return E_ACCESSDENIED;
    case ENXIO: // a socket
    case ENODEV:
        return PLATFORM_E_NOT_A_FILE;
    case ENOMEM:
        return E_OUTOFMEMORY;
    default:
        return STG_E_READFAULT;
    }
}

} // namespace

ReadOnlyFile::~ReadOnlyFile() { Close(); }

void ReadOnlyFile::Close() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

HRESULT ReadOnlyFile::Open(const std::string& systemPath, Links links)
{
    // An earlier file is closed even if this call then fails.
    Close();
    // c_str() would end at an embedded zero and name a different file.
    RETURN_HR_IF(E_INVALIDARG, systemPath.empty() || systemPath.find('\0') != std::string::npos);
    // O_NONBLOCK keeps open from waiting on a pipe that has no writer; the type check below then
    // turns the pipe away.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int fd = -1;
    do
        fd = ::open(systemPath.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return OpenFailure(errno);
    struct stat info {};
    // Asks the descriptor and not the path, so the file checked is the file opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return PLATFORM_E_NOT_A_FILE;
    }
    // A regular file reads the same either way; reads are plain from here.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    info_ = info;
    return S_OK;
}

HRESULT ReadOnlyFile::Read(void* buffer, std::size_t size, std::size_t& read)
{
    read = 0;
    RETURN_HR_IF(E_UNEXPECTED, fd_ < 0);
    RETURN_HR_IF_NULL(E_POINTER, buffer);
    // Repeats until the buffer is full or the file ends, so fewer bytes with S_OK mean the end;
    // ReadAll relies on that.
    while (read < size) {
        const ssize_t got = ::read(fd_, static_cast<char*>(buffer) + read, size - read);
        if (got < 0 && errno == EINTR)
            continue;
        RETURN_HR_IF(STG_E_READFAULT, got < 0);
        if (got == 0)
            break;
        read += static_cast<std::size_t>(got);
    }
    return S_OK;
}

HRESULT ReadOnlyFile::ReadAll(std::size_t maxBytes, std::string& bytes)
{
    RETURN_HR_IF(E_UNEXPECTED, fd_ < 0);
    RETURN_HR_IF(PLATFORM_E_FILE_TOO_LARGE, static_cast<unsigned long long>(info_.st_size) > maxBytes);
    return kavo::Boundary([&]() -> HRESULT {
        std::string read;
        read.reserve(static_cast<std::size_t>(info_.st_size));
        char buffer[65536];
        for (;;) {
            std::size_t got = 0;
            RETURN_IF_FAILED(Read(buffer, sizeof buffer, got));
            // The file may have grown since it was measured.
            RETURN_HR_IF(PLATFORM_E_FILE_TOO_LARGE, got > maxBytes - read.size());
            // The total never exceeds maxBytes, so the subtraction above cannot wrap: with a limit
            // of 100000, the second block may hold at most 34464 bytes after the first 65536.
            read.append(buffer, got);
            if (got < sizeof buffer)
                break;
        }
        // Swapped in last, so the caller's string is unchanged on failure.
        bytes.swap(read);
        return S_OK;
    });
}

// The caller now has to close the descriptor; the result is -1 if no file was open.
int ReadOnlyFile::Release() noexcept
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

HRESULT ReadWholeFile(const std::string& systemPath, std::size_t maxBytes, std::string& bytes)
{
    ReadOnlyFile file;
    RETURN_IF_FAILED(file.Open(systemPath));
    return file.ReadAll(maxBytes, bytes);
}

} // namespace platform
