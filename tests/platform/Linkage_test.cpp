// The platform's Win32 and component-model functions have C linkage: a host
// written in C, or one that looks a function up by its name, finds each
// under its plain name in the platform library.
#include "com/com.h"
#include "com/categories.h"
#include "com/files.h"
#include "com/heap.h"
#include "com/loader.h"
#include "com/locale.h"
#include "com/registry.h"
#include "com/variant_convert.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Nothing ties these entries to the headers, so a function added to a header stays unchecked until
// its name is added here by hand. Each entry has to be the bare name, because the test looks it up
// whole and also appends an opening parenthesis to it.
constexpr const char* kCFunctions[] = {
    // activation.h
    "CoCreateInstance", "CoGetClassObject", "CoRegisterPlatformClass", "CoRevokePlatformClass",
    "CoRegisterInprocServer", "CoRevokeInprocServer", "ProgIDFromCLSID", "CLSIDFromProgID", "CoCreateGuid",
    "CreateFunctionClassFactory", "CoRegisterPlatformFunction",
    // bstr.h
    "SysAllocString", "SysAllocStringLen", "SysAllocStringByteLen", "SysReAllocString", "SysReAllocStringLen",
    "SysFreeString", "SysStringLen", "SysStringByteLen", "SysAllocFailAfterForTests",
    // categories.h, errorinfo.h, files.h, guid.h
    "EnumClassesOfCategory", "SetErrorInfo", "GetErrorInfo", "CreateErrorInfoObject", "GetCurrentDirectoryW",
    "SetCurrentDirectoryW", "StringFromGUID2", "CLSIDFromString", "IIDFromString",
    // heap.h, memory.h
    "GetProcessHeap", "HeapAlloc", "HeapFree", "HeapFailAllocationsAfterForTests", "CoTaskMemAlloc",
    "CoTaskMemRealloc", "CoTaskMemFree",
    // loader.h
    "LoadLibraryW", "FreeLibrary", "GetProcAddress", "GetModuleFileNameW", "DisableThreadLibraryCalls",
    "ThreadLibraryCallsDisabled", "ModuleFromAddress", "GetLastError", "SetLastError",
    // locale.h
    "GetLocaleInfoW", "GetLocaleInfoEx", "LCIDToLocaleName", "LocaleNameToLCID", "GetUserDefaultLCID",
    "GetSystemDefaultLCID", "GetUserDefaultLocaleName", "SetUserDefaultLocaleForTests", "GetDateFormatEx",
    "GetTimeFormatEx",
    // registry.h
    "RegistryRoot", "RegCreateKeyExW", "RegOpenKeyExW", "RegCloseKey", "RegSetValueExW", "RegQueryValueExW",
    "RegEnumKeyExW", "RegDeleteKeyW", "RegDeleteValueW", "RegDeleteTreeW", "RegistryResetForTests",
    "RegistryDenyDeleteForTests",
    // stream.h
    "CreateMemoryStream", "CreateMemoryStreamOnBytes", "CreateFileStream",
    // sync.h
    "InitializeCriticalSection", "InitializeCriticalSectionAndSpinCount", "EnterCriticalSection",
    "LeaveCriticalSection", "DeleteCriticalSection", "InterlockedIncrement", "InterlockedDecrement",
    "InterlockedExchange", "InterlockedCompareExchange", "MemoryBarrier", "GetCurrentThreadId",
    "SetCurrentThreadIdForTests",
    // variant.h, variant_convert.h
    "VariantInit", "VariantClear", "VariantCopy", "VariantChangeTypeEx", "VariantChangeType",
    "VariantTimeToSystemTime", "SystemTimeToVariantTime",
};

// The defined function symbols that an nm command lists.
std::set<std::string> DefinedFunctions(const std::string& command)
{
    // pclose is the deleter, so returning from the function closes the pipe and waits for the
    // command to end. unique_ptr skips the deleter for a null pipe, which makes the early return
    // below fine.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    if (!pipe)
        return names;
    char line[8192];
    while (fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string address, type, name;
        // nm prints address, type letter and name. The name takes the rest of the line because a
        // demangled one can hold spaces, as in "f(int, int)", and std::ws drops the blank before
        // it. Type T keeps global code symbols and leaves out data and weak ones.
        if (fields >> address >> type && std::getline(fields >> std::ws, name) && type == "T")
            names.insert(name);
    }
    return names;
}

TEST(Linkage, Win32AndComponentModelFunctionsHaveTheirPlainNames)
{
    Dl_info info{};
    // The address of one known function leads dladdr to the file that holds it, so the test needs
    // no configured library path. dladdr reports failure with 0.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&SysAllocString), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    // The quotes keep a path with spaces together in the shell that popen starts. The options
    // limit the list to dynamic symbols the library defines itself, not those it imports.
    const std::string nm = std::string("nm -D --defined-only '") + info.dli_fname + "'";
    const std::set<std::string> plain = DefinedFunctions(nm);
    const std::set<std::string> demangled = DefinedFunctions(nm + " --demangle");
    // If nm cannot run, both sets may be empty, and the search for C++ forms would then pass for
    // lack of names.
    ASSERT_FALSE(plain.empty()) << nm;

    for (const char* name : kCFunctions) {
        EXPECT_TRUE(plain.contains(name)) << name << " is not exported under its plain name";
        // No C++ overload of the same name stands beside it.
        const std::string prefix = std::string(name) + "(";
        // A C function demangles to its bare name, a C++ one to its name and parameter list. In
        // the sorted set, names that begin with the prefix start at lower_bound, so one look is
        // enough. The parenthesis keeps "VariantChangeType(" from matching VariantChangeTypeEx.
        EXPECT_TRUE(demangled.lower_bound(prefix) == demangled.end() ||
                    demangled.lower_bound(prefix)->rfind(prefix, 0) != 0)
            << name << " also has a C++ form";
    }
}

} // namespace
