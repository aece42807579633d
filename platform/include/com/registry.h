// The registry: an in-memory tree with the usual roots, reached through the
// Reg* calls. HKEY_CLASSES_ROOT is a view of HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
#pragma once

#include "com/guid.h"

#include <string>

struct RegistryKey;
using HKEY = RegistryKey*;
using REGSAM = DWORD;

extern "C" HKEY RegistryRoot(std::uintptr_t id);
#define HKEY_CLASSES_ROOT (::RegistryRoot(0x80000000u))
#define HKEY_CURRENT_USER (::RegistryRoot(0x80000001u))
#define HKEY_LOCAL_MACHINE (::RegistryRoot(0x80000002u))
#define HKEY_USERS (::RegistryRoot(0x80000003u))

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// A call through the handle of a key that has been deleted since.
inline constexpr LONG ERROR_KEY_DELETED = 1018;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

extern "C" {

// Key and value names are compared without regard to case; a path separates
// its keys with backslashes (one trailing backslash is allowed, an empty
// name between two is not). Subkeys are kept and enumerated in the order of
// their upper-case names. Values are stored as bytes; the text types
// (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) as UTF-16LE: the caller passes and
// receives wchar_t text with sizes in bytes of wchar_t, converted on the way
// in and out, so the stored form does not depend on the width of wchar_t.
//
// A handle carries the access it was opened with: querying needs
// KEY_QUERY_VALUE, setting and deleting values KEY_SET_VALUE, creating a new
// subkey KEY_CREATE_SUB_KEY, enumerating KEY_ENUMERATE_SUB_KEYS
// (ERROR_ACCESS_DENIED otherwise). The roots have every access and need no
// closing. A handle stays valid until closed; once its key is deleted every
// call through it gives ERROR_KEY_DELETED. A closed or unknown handle gives
// ERROR_INVALID_HANDLE. All calls are safe from any thread.
LONG RegCreateKeyExW(HKEY parent, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyExW(HKEY parent, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// size in bytes; ERROR_MORE_DATA with the needed size when the buffer is
// short; a null data pointer asks for the size only.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
// nameLength in characters, in: the buffer's room, out: the name's length.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved,
                   LPWSTR keyClass, DWORD* classLength, void* lastWrite);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyW(HKEY parent, LPCWSTR subKey);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes the key subKey with all its subkeys and values; with a null or
// empty subKey, deletes the subkeys and values of key but keeps key itself.
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey);

// Convenience for tests and the host: the default (null or empty name) or
// named REG_SZ or REG_EXPAND_SZ value under root\path, without its
// terminating zero; false when the key or value is missing, the value is not
// text, or (buffer form) the text and its zero do not fit in chars.
bool RegistryReadString(HKEY root, LPCWSTR path, LPCWSTR name, wchar_t* buffer, DWORD chars);
// Removes everything from the registry (tests).
void RegistryResetForTests();
// For tests of failed removals: the key at root\path refuses to be deleted
// from now on (ERROR_ACCESS_DENIED), as a key whose security forbids it,
// until the registry is reset. ERROR_FILE_NOT_FOUND when there is no such key.
LONG RegistryDenyDeleteForTests(HKEY root, LPCWSTR path);

} // extern "C"

// The same into a string of any length.
bool RegistryReadString(HKEY root, LPCWSTR path, LPCWSTR name, std::wstring& value);
