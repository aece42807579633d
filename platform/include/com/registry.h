// The registry: an in-memory tree with the usual roots, reached through the
// Reg* calls. HKEY_CLASSES_ROOT is a view of HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
#pragma once

#include "com/guid.h"

struct RegistryKey;
using HKEY = RegistryKey*;
using REGSAM = DWORD;

HKEY RegistryRoot(std::uintptr_t id);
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

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Key names are compared without regard to case; a path separates its keys
// with backslashes. Values are stored as bytes, REG_SZ as UTF-16LE with the
// terminating zero (on Linux wchar_t is converted on the way in and out).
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
// Deletes a key that has no subkeys.
LONG RegDeleteKeyW(HKEY parent, LPCWSTR subKey);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);

// Convenience for tests and the host: the default or named REG_SZ value under
// root\path; false when missing.
bool RegistryReadString(HKEY root, LPCWSTR path, LPCWSTR name, wchar_t* buffer, DWORD chars);
// Removes everything from the registry (tests).
void RegistryResetForTests();
