// A file of the file system as the foundation library reads it: whether a
// path names anything, the length of a regular file, and reading its bytes.
// Files are opened read-only, and only regular files open (no device, pipe
// or folder, which could block or never end).
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>

class File {
public:
    explicit File(std::wstring_view path) : path_(path) {}
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Whether the path names a file or folder.
    bool Exists() const;
    // The length in bytes of the regular file at the path; -1 when there is
    // none.
    LONGLONG GetLength() const;
    // Opens the regular file at the path for reading; false when it cannot.
    bool Open();
    // Reads up to size bytes of an open file into buffer: S_OK with the
    // count read (0 at its end), E_UNEXPECTED when it is not open,
    // STG_E_READFAULT when the system fails.
    HRESULT Read(void* buffer, DWORD size, DWORD* read);
    void Close() noexcept;

private:
    std::wstring path_;
    int fd_ = -1;
};
