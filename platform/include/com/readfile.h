// Reading a file that a path from outside names. The file is opened
// read-only without waiting (O_NONBLOCK, so that a pipe without a writer
// does not hold the open), checked with fstat before a byte is read, and
// refused unless it is a regular file: a folder, pipe, socket or device
// never blocks a reader or feeds it without end. Every reader of the
// platform that takes a path from outside opens through it.
#pragma once

#include "com/types.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace platform {

// Something other than a regular file stands at the path.
inline constexpr HRESULT PLATFORM_E_NOT_A_FILE = MakeHresult(0x800700DEu); // ERROR_BAD_FILE_TYPE
// The file holds more bytes than the reader takes.
inline constexpr HRESULT PLATFORM_E_FILE_TOO_LARGE = MakeHresult(0x800700DFu); // ERROR_FILE_TOO_LARGE

enum class Links { Follow, Refuse };

// An open regular file, closed at the end of its scope.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens the file at a path in the system's form: ERROR_FILE_NOT_FOUND
    // as an HRESULT when nothing is there, E_ACCESSDENIED when the process
    // may not read it (or it is a link and links are refused),
    // PLATFORM_E_NOT_A_FILE for anything but a regular file.
    HRESULT Open(const std::string& systemPath, Links links = Links::Follow);
    bool IsOpen() const noexcept { return fd_ >= 0; }
    // What fstat said of the open file.
    const struct stat& Info() const noexcept { return info_; }

    // Reads up to size bytes, fewer only at the file's end
    // (STG_E_READFAULT when the system fails).
    HRESULT Read(void* buffer, std::size_t size, std::size_t& read);
    // Reads the rest of the file; PLATFORM_E_FILE_TOO_LARGE, with nothing
    // kept, when it holds more than maxBytes.
    HRESULT ReadAll(std::size_t maxBytes, std::string& bytes);
    // Hands the descriptor to the caller, who closes it.
    int Release() noexcept;

private:
    void Close() noexcept;

    int fd_ = -1;
    struct stat info_ {};
};

// The whole regular file at a path in the system's form, as ReadOnlyFile
// opens and reads it.
HRESULT ReadWholeFile(const std::string& systemPath, std::size_t maxBytes, std::string& bytes);

} // namespace platform
