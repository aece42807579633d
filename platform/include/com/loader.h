// Module loading as Windows does it: LoadLibraryW opens the shared object and
// calls its DllMain with process attach the first time; FreeLibrary calls
// process detach at the last release and then closes it.
#pragma once

#include "com/types.h"

struct ModuleRecord;
using HMODULE = ModuleRecord*;
using HINSTANCE = HMODULE;
using FARPROC = void (*)();

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

using DllMainFn = BOOL (*)(HINSTANCE module, DWORD reason, void* reserved);

HMODULE LoadLibraryW(LPCWSTR path);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* name);
// The module's file path in characters; 0 on failure. A null module names
// the main program.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The module's thread attach and detach notifications are turned off. The
// platform starts no thread notifications at all, so this only records it.
BOOL DisableThreadLibraryCalls(HMODULE module);
bool ThreadLibraryCallsDisabled(HMODULE module);
// The loaded module whose DllMain is being or was called with this handle,
// found by the address of one of its functions or data.
HMODULE ModuleFromAddress(const void* address);

// The calling thread's last error, as the loader and file calls set it.
DWORD GetLastError();
void SetLastError(DWORD code);

template <class Fn>
Fn GetProcAddressAs(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}
