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

// A module whose DllMain answered FALSE to process attach.
inline constexpr LONG ERROR_DLL_INIT_FAILED = 1114;

extern "C" {

// Loads the module (the path is handed to the dynamic loader, which searches
// for a name without a slash) and counts one more reference on it; the same
// module loaded twice is one HMODULE. The first load calls the module's own
// exported DllMain, if it has one, with process attach; the handle it gets
// is the HMODULE, already valid for the calls below. When DllMain answers
// FALSE it is called with process detach, the module is closed again and the
// result is null with ERROR_DLL_INIT_FAILED. Other failures give null with
// ERROR_MOD_NOT_FOUND or ERROR_INVALID_PARAMETER. DllMain runs under the
// loader's lock, which the loader calls take again on the same thread.
HMODULE LoadLibraryW(LPCWSTR path);
// FALSE with ERROR_INVALID_HANDLE for a handle that is not loaded.
BOOL FreeLibrary(HMODULE module);
// A symbol the module itself exports (not one of its dependencies); null
// with ERROR_PROC_NOT_FOUND otherwise. Ordinals are not supported.
FARPROC GetProcAddress(HMODULE module, const char* name);
// The module's full file path; a null module names the main program. Returns
// the length without the terminating zero; when the buffer is too small the
// path is cut to size - 1 characters and zero-terminated, the result is size
// and the last error ERROR_INSUFFICIENT_BUFFER. 0 on failure.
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

} // extern "C"

template <class Fn>
Fn GetProcAddressAs(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}
