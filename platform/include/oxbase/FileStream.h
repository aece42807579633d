// The foundation library's file stream class and its temporary file names.
//
// The file stream object answers its own face, IStream and
// ISequentialStream; until it is opened every stream operation gives
// E_UNEXPECTED.
#pragma once

#include "com/stream.h"
#include "oxbase/String.h"

#include <string>
#include <string_view>

inline constexpr CLSID CLSID_FileStream = MakeGuid("{381D1AA1-C06F-11D2-9F82-00C04F8ED211}");

// The modes Open takes.
enum kavoFileStreamMode : LONG {
    // An existing regular file, for reading only.
    kavoFileStreamRead = 0,
    // Creates the file (or empties it) for reading and writing, readable
    // by its owner only; a symbolic link at the path is refused.
    kavoFileStreamCreate = 2,
};

struct IFileStream : IUnknown {
    static constexpr IID iid = MakeGuid("{381D1AA2-C06F-11D2-9F82-00C04F8ED211}");
    // Opens the stream on the file at path, positioned at its start;
    // E_INVALIDARG for another mode, E_UNEXPECTED when already open.
    virtual HRESULT Open(BSTR path, LONG mode) = 0;

protected:
    ~IFileStream() = default;
};

// The process's private folder for temporary files (mode 0700, made on
// first use under the temporary directory, removed at exit when empty).
HRESULT OxPrivateFolder(std::wstring& folder);

// A new temporary file in the private folder, named by the prefix, random
// characters and the extension ("ff3kq9z2.adf" for "ff" and "adf"). The
// file is made, empty, exclusively and with mode 0600, so that no other
// file or link can stand at the name handed out; the caller removes it.
HRESULT GetTempName(std::wstring_view prefix, std::wstring_view extension, String& path);
