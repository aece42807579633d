/*
 * Offers the Windows module calls on top of the dynamic loader. LoadLibraryW opens an object,
 * records it in the process-wide Loader and runs its DllMain; FreeLibrary undoes this when the
 * last reference goes. A module handle is the address of its ModuleRecord, and the other calls
 * look it up in the list before using it. One lock guards the list and the records, and the last
 * error is kept per thread.
 */
#include "com/loader.h"

#include "com/utf8.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

struct ModuleRecord {
    void* handle = nullptr;          // the dynamic loader's handle
    const link_map* map = nullptr;   // identifies the object's addresses
    std::wstring path;
    // Counts the successful LoadLibraryW calls not yet matched by FreeLibrary. The dynamic loader
    // itself sees just one reference for the record.
    long references = 1;
    DllMainFn main = nullptr;
    // Stored for ThreadLibraryCallsDisabled to report.
    bool threadCallsDisabled = false;
};

namespace {

thread_local DWORD t_lastError = 0;

class Loader {
public:
    static Loader& Instance()
    {
        // Never destroyed: modules may still be released from static
        // destructors at process end.
        static Loader* loader = new Loader;
        return *loader;
    }

    // Recursive because DllMain runs with the lock held and may call these functions again on the
    // same thread. Callers take it before using the list.
    std::recursive_mutex& Lock() { return mutex_; }

    // Compares addresses without following the handle, so a stale or invented one is simply not
    // found.
    ModuleRecord* Find(HMODULE module) const
    {
        const auto at = std::find_if(modules_.begin(), modules_.end(),
                                     [&](const std::unique_ptr<ModuleRecord>& m) { return m.get() == module; });
        return at == modules_.end() ? nullptr : at->get();
    }
    // dlopen returns the same handle for an object that is already open, which is how a repeated
    // load is recognized.
    ModuleRecord* FindHandle(void* handle) const
    {
        const auto at = std::find_if(modules_.begin(), modules_.end(),
                                     [&](const std::unique_ptr<ModuleRecord>& m) { return m->handle == handle; });
        return at == modules_.end() ? nullptr : at->get();
    }
    ModuleRecord* FindMap(const link_map* map) const
    {
        const auto at = std::find_if(modules_.begin(), modules_.end(),
                                     [&](const std::unique_ptr<ModuleRecord>& m) { return m->map == map; });
        return at == modules_.end() ? nullptr : at->get();
    }

    // The vector may move its pointers as it grows, but the records stay where they are, so module
    // handles remain valid.
    ModuleRecord* Add(std::unique_ptr<ModuleRecord> record)
    {
        modules_.push_back(std::move(record));
        return modules_.back().get();
    }
    // Destroys the record; the caller must have copied what it still needs.
    void Remove(ModuleRecord* record)
    {
        std::erase_if(modules_, [&](const std::unique_ptr<ModuleRecord>& m) { return m.get() == record; });
    }

private:
    std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<ModuleRecord>> modules_;
};

// The object (link map) that holds address, or null.
const link_map* MapOfAddress(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return map;
}

// A symbol that the module's own object defines.
void* OwnSymbol(const ModuleRecord& module, const char* name)
{
    // dlsym also searches the object's dependencies. Comparing link maps drops those hits;
    // otherwise a module without a DllMain could run that of a library it uses.
    void* symbol = dlsym(module.handle, name);
    return symbol && MapOfAddress(symbol) == module.map ? symbol : nullptr;
}

std::wstring FullPath(const char* name)
{
    // If the path cannot be resolved, the name is used as given.
    std::unique_ptr<char, void (*)(void*)> resolved(realpath(name, nullptr), &std::free);
    return platform::WideFromSystem(resolved ? resolved.get() : name);
}

std::wstring MainProgramPath()
{
    std::string buffer(PATH_MAX, '\0');
    // readlink adds no terminator, so the returned length decides where the text ends.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0)
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return platform::WideFromSystem(buffer);
}

// A result equal to size means that the text was cut. A 10-character path with size 10 stores 9
// characters and a terminator and returns 10; with size 11 it fits, and the result, 10, is below
// the size. An empty path stands for an unknown module.
DWORD CopyOut(const std::wstring& path, LPWSTR buffer, DWORD size)
{
    if (path.empty()) {
        SetLastError(static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        return 0;
    }
    if (path.size() >= size) {
        path.copy(buffer, size - 1);
        buffer[size - 1] = L'\0';
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        return size;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = L'\0';
    return static_cast<DWORD>(path.size());
}

} // namespace

HMODULE LoadLibraryW(LPCWSTR path)
{
    if (!path || !*path) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    try {
        Loader& loader = Loader::Instance();
        const std::lock_guard lock(loader.Lock());
        // RTLD_NOW makes unresolved functions fail here instead of at their first call, and
        // RTLD_LOCAL keeps the module's symbols from resolving those of later loads.
        void* handle = dlopen(platform::SystemFromWide(path).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            SetLastError(static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
            return nullptr;
        }
        if (ModuleRecord* loaded = loader.FindHandle(handle)) {
            // The record holds one reference of the dynamic loader's own.
            dlclose(handle);
            ++loaded->references;
            return loaded;
        }
        auto record = std::make_unique<ModuleRecord>();
        record->handle = handle;
        link_map* map = nullptr;
        // The record does not close its handle when destroyed, so this failure path must do it.
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
            dlclose(handle);
            SetLastError(static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
            return nullptr;
        }
        record->map = map;
        // The main program's link map has an empty name, so its path is found another way.
        record->path = map->l_name && *map->l_name ? FullPath(map->l_name) : MainProgramPath();
        record->main = reinterpret_cast<DllMainFn>(OwnSymbol(*record, "DllMain"));
        // Registered before DllMain runs, so the handle it gets already works.
        ModuleRecord* module = loader.Add(std::move(record));
        // A refusal is followed by a detach call, so that DllMain can undo partial work. The code
        // must stay mapped until that call returns, hence dlclose comes last.
        if (module->main && !module->main(module, DLL_PROCESS_ATTACH, nullptr)) {
            module->main(module, DLL_PROCESS_DETACH, nullptr);
            loader.Remove(module);
            dlclose(handle);
            SetLastError(static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
            return nullptr;
        }
        return module;
    } catch (...) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return nullptr;
    }
}

BOOL FreeLibrary(HMODULE module)
{
    Loader& loader = Loader::Instance();
    const std::lock_guard lock(loader.Lock());
    ModuleRecord* record = loader.Find(module);
    // The count is already 0 while DllMain handles the detach, so a nested FreeLibrary on the same
    // module is refused and detach does not run twice.
    if (!record || record->references <= 0) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    if (--record->references > 0)
        return TRUE;
    // Detach runs while the record still answers for the handle.
    if (record->main)
        record->main(record, DLL_PROCESS_DETACH, nullptr);
    // Copied first, because Remove destroys the record.
    void* handle = record->handle;
    loader.Remove(record);
    dlclose(handle);
    return TRUE;
}

// Finds only symbols that the module itself defines, not those of its dependencies.
FARPROC GetProcAddress(HMODULE module, const char* name)
{
    Loader& loader = Loader::Instance();
    const std::lock_guard lock(loader.Lock());
    const ModuleRecord* record = loader.Find(module);
    if (!record) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return nullptr;
    }
    // Names below 0x10000 would be ordinals, which are not supported.
    void* symbol = reinterpret_cast<std::uintptr_t>(name) < 0x10000 ? nullptr : OwnSymbol(*record, name);
    if (!symbol) {
        SetLastError(static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    try {
        // Null stands for the main program, which needs neither a record nor the lock.
        if (!module)
            return CopyOut(MainProgramPath(), buffer, size);
        Loader& loader = Loader::Instance();
        const std::lock_guard lock(loader.Lock());
        const ModuleRecord* record = loader.Find(module);
        if (!record) {
            SetLastError(static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
            return 0;
        }
        return CopyOut(record->path, buffer, size);
    } catch (...) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return 0;
    }
}

BOOL DisableThreadLibraryCalls(HMODULE module)
{
    Loader& loader = Loader::Instance();
    const std::lock_guard lock(loader.Lock());
    ModuleRecord* record = loader.Find(module);
    if (!record) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    record->threadCallsDisabled = true;
    return TRUE;
}

// An unknown module gives false and leaves the last error alone.
bool ThreadLibraryCallsDisabled(HMODULE module)
{
    Loader& loader = Loader::Instance();
    const std::lock_guard lock(loader.Lock());
    const ModuleRecord* record = loader.Find(module);
    return record && record->threadCallsDisabled;
}

// Gives null for code that was not loaded through LoadLibraryW. The reference count is not raised,
// so the handle is good only while someone else keeps the module loaded.
HMODULE ModuleFromAddress(const void* address)
{
    const link_map* map = MapOfAddress(address);
    if (!map)
        return nullptr;
    Loader& loader = Loader::Instance();
    const std::lock_guard lock(loader.Lock());
    return loader.FindMap(map);
}

// The functions here set the code on failure and do not clear it on success, so it is meaningful
// only right after a failed call.
DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }
