// Win32 file and directory calls over the real file system. Paths are wide
// texts; on the way to the system they become UTF-8, and bytes that are not
// UTF-8 come back as U+DC80..U+DCFF so that a path read survives the trip
// back unchanged.
#pragma once

#include "com/types.h"

struct IUnknown;

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1u;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10u;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;

extern "C" {

// The process's current working directory. With room for it and its
// terminating zero, writes it and returns its length without the zero;
// otherwise (chars too small, 0 included) returns the room needed with the
// zero and writes nothing. 0 on failure, with GetLastError set.
DWORD GetCurrentDirectoryW(DWORD chars, LPWSTR buffer);
// Makes path the process's current working directory; FALSE on failure,
// with GetLastError set (ERROR_FILE_NOT_FOUND for a missing folder).
BOOL SetCurrentDirectoryW(LPCWSTR path);
// Deletes the regular file at path ("\\" separates folders). Only a file:
// a folder, a link (which could lead anywhere) or anything else is left
// alone, FALSE with ERROR_ACCESS_DENIED; a missing file is FALSE with
// ERROR_FILE_NOT_FOUND.
BOOL DeleteFileW(LPCWSTR path);
// Gives a file or folder a new path, as the C runtime's _wrename does on
// the platform the paths come from: never onto an existing file or folder
// (the rename is refused, -1 with errno EEXIST, and both stay as they
// were). 0 on success, -1 with errno set otherwise.
int _wrename(const wchar_t* oldPath, const wchar_t* newPath);
// The attributes of what is at path: FILE_ATTRIBUTE_DIRECTORY for a
// folder, FILE_ATTRIBUTE_NORMAL for anything else, read-only added when no
// one may write it. INVALID_FILE_ATTRIBUTES with GetLastError set when
// nothing is there (ERROR_FILE_NOT_FOUND), and for a network path
// beginning with "\\" or "//", which this machine does not reach
// (ERROR_BAD_NETPATH).
DWORD GetFileAttributesW(LPCWSTR path);
// The long-name form of a path. Names here have no short forms, so it is
// the path itself; FALSE only for a null path.
BOOL OxConvertShort2LongNames(LPCWSTR path, BSTR* longForm);
// Whether the text is an address: a scheme of letters followed by "://"
// ("https://host/..."), or one starting "file:". FALSE for null.
BOOL PathIsURLW(LPCWSTR path);
// Whether the text is a well-formed address, by its text alone: a scheme
// (a letter, then at least one more letter, digit, "+", "-" or ".", so a
// drive letter is none), ":" and a rest without
// blanks or control characters; "http", "https" and "ftp" need "//" and a
// host. S_OK when it is, S_FALSE when not; E_INVALIDARG for a null text or
// nonzero reserved. The context is not used.
HRESULT IsValidURL(IUnknown* context, LPCWSTR url, DWORD reserved);

} // extern "C"
