// Streams and stream persistence.
#pragma once

#include "com/unknown.h"

union LARGE_INTEGER {
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    ULONGLONG QuadPart;
};

enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// The whole record a stream fills in Stat, in the Windows layout.
struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};
static_assert(sizeof(STATSTG) == 80, "STATSTG keeps the Windows x64 size");

inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

inline constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002u);
inline constexpr HRESULT STG_E_ACCESSDENIED = MakeHresult(0x80030005u);

struct ISequentialStream : IUnknown {
    static constexpr IID iid = MakeGuid("{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
    static constexpr IID iid = MakeGuid("{0000000C-0000-0000-C000-000000000046}");
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** copy) = 0;

protected:
    ~IStream() = default;
};

struct IPersist : IUnknown {
    static constexpr IID iid = MakeGuid("{0000010C-0000-0000-C000-000000000046}");
    virtual HRESULT GetClassID(CLSID* clsid) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistStream : IPersist {
    static constexpr IID iid = MakeGuid("{00000109-0000-0000-C000-000000000046}");
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;

protected:
    ~IPersistStream() = default;
};

// The platform's document-version control of a stream: the version the
// stream is written for or was read from (see oxbase/StreamHelpers.h).
struct IDocumentVersion : IUnknown {
    static constexpr IID iid = MakeGuid("{CB388987-D1F3-5FBE-B4DA-E2B82D370ED9}");
    virtual HRESULT get_DocumentVersion(LONG* version) = 0;
    virtual HRESULT put_DocumentVersion(LONG version) = 0;

protected:
    ~IDocumentVersion() = default;
};

// The document version a stream answers until it is told one: "the current
// version", whichever that is (see oxbase/StreamHelpers.h).
inline constexpr LONG kCurrentDocumentVersion = -1;

// The platform's streams answer IUnknown, ISequentialStream, IStream and
// IDocumentVersion. A read past the end gives S_FALSE and the short count;
// the position may be moved past the end, and a write there fills the gap
// with zeros. Clone gives a stream on the same bytes with its own position
// and the same document version. A stream is used by one thread at a time.

extern "C" {

// A growable stream in memory, positioned at its start, written for the
// current document version. The caller owns the reference.
HRESULT CreateMemoryStream(IStream** stream);
// A memory stream holding a copy of the given bytes, positioned at its start.
HRESULT CreateMemoryStreamOnBytes(const void* bytes, ULONG size, IStream** stream);
// A stream on a file; mode "r" opens a regular file for reading, without
// waiting on a pipe (writes give STG_E_ACCESSDENIED, as does a folder, pipe
// or device), "w" creates or truncates for reading and writing, "x" does
// the same with mode 0600 and refuses a symbolic link at the path.
// A missing file gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND). Stat names
// the file (CoTaskMemFree) unless asked with STATFLAG_NONAME.
HRESULT CreateFileStream(LPCWSTR path, const char* mode, IStream** stream);

} // extern "C"
