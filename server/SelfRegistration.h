// Self-registration: the registry keys and component categories of every
// row of a class table, written and removed in table order, and the three
// registry key operations that pass their paths through the installation
// path mapping.
#pragma once

#include "com/loader.h"
#include "com/registry.h"
#include "server/CoclassTable.h"

#include <string>
#include <string_view>

namespace kavo {

// "kavoGeoprocessing", the prefix of every registered name.
inline constexpr wchar_t kRegisteredNamePrefix[] = L"kavoGeoprocessing";
// The type library every class names.
inline constexpr wchar_t kTypeLibraryText[] = L"{D1AE5921-F2AC-437E-B79A-4A1BF0F4CBBC}";
inline constexpr CATID CATID_Programmable = MakeGuid("{40FC6ED5-2438-11CF-A3DB-080036F12502}");

// Maps a key path below SOFTWARE\KAVO onto the current side-by-side
// installation's keys: mapped receives the path to use, and the result says
// whether it differs from path. Paths elsewhere are left as they are.
bool MapInstallationPath(std::wstring_view path, std::wstring& mapped);

// Create, open (for every access) and delete a key tree through the
// mapping; a failure below HKEY_LOCAL_MACHINE on a mapped path is retried
// below HKEY_CURRENT_USER. Each answers the registry's status.
LONG RegistryCreateKey(HKEY parent, const wchar_t* name, HKEY* key);
LONG RegistryOpenKey(HKEY parent, const wchar_t* name, HKEY* key);
LONG RegistryDeleteTree(HKEY parent, const wchar_t* name);

// Removes an earlier registration of clsid, also one under another prefix:
// its class key tree in every case, and the two registered-name keys of the
// class named in name (a registered name or the bare class name) under the
// prefix of the name the class key holds, unless that prefix is empty or
// reaches into other keys. True when none of the keys it removes is left
// behind (a key that was not there counts as removed).
bool RemoveEarlierRegistration(std::wstring_view name, REFCLSID clsid);

// Registers every row of the table in order, with module's file as the
// in-process server: S_OK, or the status of the first row that failed (the
// rows after it are not registered).
HRESULT RegisterClassTable(const CoclassRow* rows, HMODULE module);
// Unregisters every row in order, stopping at the first that fails.
HRESULT UnregisterClassTable(const CoclassRow* rows);

} // namespace kavo
