/*
 * Implements a stream on a file through positioned reads and writes. CreateFileStream opens the
 * descriptor and wraps it in an OpenFile, which a FileStream and its clones share and which closes
 * the descriptor with its last owner. The position lives in the stream object and not in the
 * descriptor, so clones move independently while seeing the same bytes. System errors leave as
 * storage status codes.
 */
#include "StreamBase.h"

#include "com/errors.h"
#include "com/memory.h"
#include "com/readfile.h"
#include "com/utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Callers pass a fallback that names the failed operation, such as a read or write fault. It is
// used when errno has no closer match here.
HRESULT StatusFromErrno(int error, HRESULT fallback)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return STG_E_ACCESSDENIED;
    case ENOSPC:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case ENOMEM:
        return E_OUTOFMEMORY;
    default:
        return fallback;
    }
}

// The open file, shared by a stream and its clones; closed with the last.
struct OpenFile {
    OpenFile(int descriptor, std::wstring name, bool canWrite)
        : fd(descriptor), path(std::move(name)), writable(canWrite)
    {
    }
    ~OpenFile() { ::close(fd); }
    // A copy would close the same descriptor twice.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd;
    std::wstring path;
    bool writable;
};

// A stream on a file; each clone keeps its own position.
class FileStream final : public StreamBase {
public:
    explicit FileStream(std::shared_ptr<OpenFile> file) : file_(std::move(file)) {}

    // Loops because pread may return fewer bytes than asked. With a 10-byte file, position 6 and a
    // request for 8, the first pass gets 4 and moves to 10, the second gets 0, and the result is
    // S_FALSE with a count of 4.
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        if (read)
            *read = 0;
        RETURN_HR_IF_NULL(STG_E_INVALIDPOINTER, buffer);
        ULONG done = 0;
        while (done < size) {
            // Tested on each pass, since the position grows in the loop and a larger value would
            // turn negative as off_t.
            RETURN_HR_IF(STG_E_READFAULT, position_ > kMaxOffset);
            // pread takes its own offset and leaves the descriptor's shared file position alone,
            // which keeps clones from disturbing one another.
            const ssize_t got = ::pread(file_->fd, static_cast<char*>(buffer) + done, size - done,
                                        static_cast<off_t>(position_));
            // A signal arrived before a byte was moved, so the same request is repeated.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return StatusFromErrno(errno, STG_E_READFAULT);
            if (got == 0)
                break;
            done += static_cast<ULONG>(got);
            position_ += static_cast<ULONGLONG>(got);
            // Updated on each pass, so an error later in the loop still reports the bytes already
            // delivered.
            if (read)
                *read = done;
        }
        return done == size ? S_OK : S_FALSE;
    }

    // Mirrors Read, but a short count is not a success here: the loop ends with everything written
    // or with an error. After an error, the position and the count cover the part that was
    // written.
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override
    {
        if (written)
            *written = 0;
        RETURN_HR_IF_NULL(STG_E_INVALIDPOINTER, buffer);
        RETURN_HR_IF(STG_E_ACCESSDENIED, !file_->writable);
        ULONG done = 0;
        while (done < size) {
            RETURN_HR_IF(STG_E_MEDIUMFULL, position_ > kMaxOffset);
            const ssize_t put = ::pwrite(file_->fd, static_cast<const char*>(buffer) + done, size - done,
                                         static_cast<off_t>(position_));
            if (put < 0 && errno == EINTR)
                continue;
            // Zero bytes written counts as a fault, because retrying could loop forever.
            if (put <= 0)
                return put < 0 ? StatusFromErrno(errno, STG_E_WRITEFAULT) : STG_E_WRITEFAULT;
            done += static_cast<ULONG>(put);
            position_ += static_cast<ULONGLONG>(put);
            if (written)
                *written = done;
        }
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        ULONGLONG size = 0;
        // Asked for anew, since a clone may have changed the file's length since the last call.
        RETURN_IF_FAILED(FileSize(size));
        ULONGLONG target = 0;
        RETURN_IF_FAILED(SeekTarget(move, origin, position_, size, target));
        // Stored once the target has been accepted, so a failed seek leaves the position as it
        // was.
        position_ = target;
        if (position)
            position->QuadPart = position_;
        return S_OK;
    }

    // The position stays put even when the file shrinks below it. Bytes added by growing read as
    // zero.
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        RETURN_HR_IF(STG_E_ACCESSDENIED, !file_->writable);
        RETURN_HR_IF(STG_E_MEDIUMFULL, size.QuadPart > kMaxOffset);
        if (::ftruncate(file_->fd, static_cast<off_t>(size.QuadPart)) != 0)
            return StatusFromErrno(errno, STG_E_WRITEFAULT);
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD flags) override
    {
        RETURN_HR_IF_NULL(STG_E_INVALIDPOINTER, stat);
        *stat = STATSTG{};
        ULONGLONG size = 0;
        RETURN_IF_FAILED(FileSize(size));
        if (!(flags & STATFLAG_NONAME)) {
            const std::wstring& path = file_->path;
            // The block includes the terminator and passes to the caller, who frees it with
            // CoTaskMemFree.
            auto* name = static_cast<LPOLESTR>(CoTaskMemAlloc((path.size() + 1) * sizeof(OLECHAR)));
            RETURN_HR_IF_NULL(E_OUTOFMEMORY, name);
            std::memcpy(name, path.c_str(), (path.size() + 1) * sizeof(OLECHAR));
            stat->pwcsName = name;
        }
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = size;
        return S_OK;
    }

    HRESULT Clone(IStream** copy) override
    {
        RETURN_HR_IF_NULL(STG_E_INVALIDPOINTER, copy);
        *copy = nullptr;
        return kavo::Boundary([&] {
            // The copy shares the open file but takes the current position as its own starting
            // point.
            auto* clone = new FileStream(file_);
            clone->position_ = position_;
            clone->documentVersion_ = documentVersion_;
            *copy = clone;
            return S_OK;
        });
    }

private:
    // The largest offset that off_t can hold. Positions are kept unsigned and compared with this
    // before each cast.
    static constexpr ULONGLONG kMaxOffset = static_cast<ULONGLONG>(std::numeric_limits<off_t>::max());

    HRESULT FileSize(ULONGLONG& size) const
    {
        struct stat info {};
        if (::fstat(file_->fd, &info) != 0)
            return StatusFromErrno(errno, STG_E_READFAULT);
        size = static_cast<ULONGLONG>(info.st_size);
        return S_OK;
    }

    std::shared_ptr<OpenFile> file_;
    ULONGLONG position_ = 0;
};

} // namespace
} // namespace platform

// Mode "r" reads an existing file, "w" creates or empties one, and "x" does the same but refuses a
// symbolic link as the last path component and creates the file for its owner alone. Other modes
// are rejected before the file system is touched.
HRESULT CreateFileStream(LPCWSTR path, const char* mode, IStream** stream)
{
    CLEAR_OUT_OR_RETURN(stream);
    RETURN_HR_IF(E_INVALIDARG, !path || !*path || !mode);
    const bool reading = std::strcmp(mode, "r") == 0;
    const bool privately = std::strcmp(mode, "x") == 0;
    RETURN_HR_IF(E_INVALIDARG, !reading && !privately && std::strcmp(mode, "w") != 0);
    // O_RDWR rather than write-only, because the resulting stream can be read as well.
    const int flags = reading ? O_RDONLY : O_RDWR | O_CREAT | O_TRUNC | (privately ? O_NOFOLLOW : 0);
    return kavo::Boundary([&]() -> HRESULT {
        const std::string systemPath = platform::SystemPathFromWide(path);
        int fd = -1;
        if (reading) {
            // Only a regular file is read, so that no pipe or device blocks.
            platform::ReadOnlyFile file;
            const HRESULT opened = file.Open(systemPath);
            RETURN_HR_IF(STG_E_ACCESSDENIED, opened == platform::PLATFORM_E_NOT_A_FILE || opened == E_ACCESSDENIED);
            RETURN_IF_FAILED(opened);
            // Release gives up ownership, so the descriptor outlives the local file object.
            fd = file.Release();
        } else {
            // The permission bits matter when the file is created here, and the process umask can
            // still narrow them.
            fd = ::open(systemPath.c_str(), flags | O_CLOEXEC, privately ? 0600 : 0666);
            if (fd < 0)
                return platform::StatusFromErrno(errno, STG_E_FILENOTFOUND);
            struct stat info {};
            if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
                ::close(fd);
                return STG_E_ACCESSDENIED;
            }
        }
        std::shared_ptr<platform::OpenFile> file;
        // Until the OpenFile exists nothing owns the descriptor, so a throw must close it here.
        // Afterwards the shared pointer does that, even if creating the stream fails.
        try {
            // O_RDONLY has no O_RDWR bit, so a stream opened with "r" is marked as not writable.
            file = std::make_shared<platform::OpenFile>(fd, path, (flags & O_RDWR) != 0);
        } catch (...) {
            ::close(fd);
            throw;
        }
        *stream = new platform::FileStream(std::move(file));
        return S_OK;
    });
}
