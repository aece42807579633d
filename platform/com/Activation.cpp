#include "com/activation.h"

#include "com/PlatformObject.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/loader.h"
#include "com/memory.h"
#include "com/registry.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/random.h>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A loaded in-process server; the module stays loaded while anyone holds
// the record, so a server revoked on one thread is not closed under a call
// that another thread is making into it.
struct InprocServer {
    InprocServer(std::wstring named, HMODULE loaded, DllGetClassObjectFn entry)
        : path(std::move(named)), module(loaded), getClassObject(entry)
    {
    }
    ~InprocServer() { FreeLibrary(module); }
    InprocServer(const InprocServer&) = delete;
    InprocServer& operator=(const InprocServer&) = delete;

    std::wstring path;
    HMODULE module;
    DllGetClassObjectFn getClassObject;
};

using ServerPtr = std::shared_ptr<InprocServer>;

void ForgetLastFetchedClass() noexcept;

std::atomic<ULONG> g_activationGeneration{0};

class Activation {
public:
    static Activation& Instance()
    {
        // Never destroyed: other modules' static objects install and revoke
        // classes during start-up and teardown, in an order nobody fixes.
        static Activation* activation = new Activation;
        return *activation;
    }

    ComPtr<IClassFactory> PlatformClass(REFCLSID clsid)
    {
        const std::lock_guard lock(mutex_);
        const auto at = platformClasses_.find(clsid);
        return at == platformClasses_.end() ? nullptr : at->second.factory;
    }

    // The creation function of a platform class installed as one; null for
    // any other class.
    PlatformCreateFn PlatformFunction(REFCLSID clsid)
    {
        const std::lock_guard lock(mutex_);
        const auto at = platformClasses_.find(clsid);
        return at == platformClasses_.end() ? nullptr : at->second.create;
    }

    void InstallPlatformClass(REFCLSID clsid, ComPtr<IClassFactory> factory, PlatformCreateFn create = nullptr)
    {
        ComPtr<IClassFactory> previous;
        {
            const std::lock_guard lock(mutex_);
            PlatformEntry& slot = platformClasses_[clsid];
            previous = std::move(slot.factory);
            slot.factory = std::move(factory);
            slot.create = create;
        }
        CoNoteActivationChange();
        ForgetLastFetchedClass();
        // previous is released here, outside the lock.
    }

    bool RevokePlatformClass(REFCLSID clsid)
    {
        ComPtr<IClassFactory> previous;
        {
            const std::lock_guard lock(mutex_);
            const auto at = platformClasses_.find(clsid);
            if (at == platformClasses_.end())
                return false;
            previous = std::move(at->second.factory);
            platformClasses_.erase(at);
        }
        CoNoteActivationChange();
        ForgetLastFetchedClass();
        return true;
    }

    std::vector<ServerPtr> NamedServers()
    {
        const std::lock_guard lock(mutex_);
        return namedServers_;
    }

    // Adds the server unless its module is named already.
    bool AddNamedServer(ServerPtr server)
    {
        const std::lock_guard lock(mutex_);
        for (const ServerPtr& named : namedServers_)
            if (named->module == server->module)
                return false;
        namedServers_.push_back(std::move(server));
        CoNoteActivationChange();
        return true;
    }

    // The module file names are asked before the lock is taken: the loader
    // holds its own lock while a DllMain may install classes here.
    ServerPtr RemoveNamedServer(const std::wstring& path)
    {
        HMODULE match = nullptr;
        for (const ServerPtr& named : NamedServers())
            if (named->path == path || ModulePath(named->module) == path) {
                match = named->module;
                break;
            }
        const std::lock_guard lock(mutex_);
        for (auto at = namedServers_.begin(); at != namedServers_.end(); ++at) {
            if ((*at)->module == match) {
                ServerPtr removed = std::move(*at);
                namedServers_.erase(at);
                CoNoteActivationChange();
                return removed;
            }
        }
        return nullptr;
    }

    ServerPtr RegisteredServer(const std::wstring& path)
    {
        const std::lock_guard lock(mutex_);
        const auto at = registeredServers_.find(path);
        return at == registeredServers_.end() ? nullptr : at->second;
    }

    // Keeps the first server loaded for path; a second one loaded meanwhile
    // by another thread is dropped again.
    ServerPtr KeepRegisteredServer(const std::wstring& path, ServerPtr server)
    {
        const std::lock_guard lock(mutex_);
        return registeredServers_.try_emplace(path, std::move(server)).first->second;
    }

    static std::wstring ModulePath(HMODULE module)
    {
        wchar_t buffer[4096];
        const DWORD length = GetModuleFileNameW(module, buffer, static_cast<DWORD>(std::size(buffer)));
        return length == 0 || length >= std::size(buffer) ? std::wstring() : std::wstring(buffer, length);
    }

private:
    // A platform class: its class object, and the function that object
    // calls when the class was installed as a creation function.
    struct PlatformEntry {
        ComPtr<IClassFactory> factory;
        PlatformCreateFn create = nullptr;
    };

    std::mutex mutex_;
    std::unordered_map<CLSID, PlatformEntry> platformClasses_;
    std::vector<ServerPtr> namedServers_;
    std::map<std::wstring, ServerPtr> registeredServers_;
};

// Loads the module and finds its class-object entry point.
HRESULT LoadServer(const std::wstring& path, ServerPtr& server)
{
    HMODULE module = LoadLibraryW(path.c_str());
    RETURN_HR_IF_NULL(CO_E_DLLNOTFOUND, module);
    const auto entry = GetProcAddressAs<DllGetClassObjectFn>(module, "DllGetClassObject");
    if (!entry) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    try {
        server = std::make_shared<InprocServer>(path, module, entry);
    } catch (...) {
        FreeLibrary(module);
        throw;
    }
    return S_OK;
}

std::wstring GuidText(REFGUID guid)
{
    wchar_t text[39];
    StringFromGUID2(guid, text, 39);
    return text;
}

// A class object that makes objects through a function.
class FunctionClassFactory final : public platform::PlatformObject<IClassFactory> {
public:
    explicit FunctionClassFactory(PlatformCreateFn create) : create_(create) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        CLEAR_OUT_OR_RETURN(ppv);
        return create_(outer, riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~FunctionClassFactory() override = default;

    PlatformCreateFn create_;
};

// What this thread found out about recent classes, remembered until the
// activation changes: the creation function of a class installed as one, or
// that it is not one. Objects made for every call (a message for each text a
// value reads) then need neither the lock nor a class object, and other
// classes are looked up once as before. Only plain functions are
// remembered, never a reference to an object.
struct RememberedClasses {
    static constexpr std::size_t kCount = 8;
    struct Entry {
        CLSID clsid;
        PlatformCreateFn create; // null: not installed as a function
    };
    ULONG generation = 0;
    std::size_t used = 0;
    std::size_t oldest = 0;
    Entry entries[kCount] = {};
};

// The class objects of the few platform classes this thread fetched last,
// kept with a reference until the activation changes, a newer class takes
// the oldest slot or the thread ends: a thread that makes the same few
// classes over and over (its per-thread singleton, asked for by every
// caller, and the values it makes) then takes no lock. A class object
// installed here outlives the threads that used it; an install or revoke
// drops the calling thread's own entries at once. The slots hold plain
// pointers, each with a reference, so that the record has nothing to build
// or tear down (ThreadClassesRelease lets go of them).
struct LastFetchedClasses {
    static constexpr std::size_t kCount = 4;
    struct Entry {
        ULONG generation = 0;
        CLSID clsid = {};
        IClassFactory* factory = nullptr; // holds a reference
    };
    std::size_t oldest = 0;
    Entry entries[kCount] = {};
};

// Both in one thread-local record. Programs link the platform when they
// start (nobody loads it later), so its thread storage is reached
// directly; the record is trivial, so no first-use check (itself a look-up
// call) guards it either.
struct ThreadClasses {
    RememberedClasses remembered;
    LastFetchedClasses last;
};
static_assert(std::is_trivially_destructible_v<ThreadClasses>);
__attribute__((tls_model("initial-exec"))) constinit thread_local ThreadClasses t_classes;

ThreadClasses& ThisThreadClasses() noexcept { return t_classes; }

// Empties the thread's last fetched slots, then lets go of what they held
// (a release may come back into activation).
void DropLastFetchedClasses() noexcept
{
    IClassFactory* dropped[LastFetchedClasses::kCount] = {};
    LastFetchedClasses& last = ThisThreadClasses().last;
    for (std::size_t i = 0; i < LastFetchedClasses::kCount; ++i)
        dropped[i] = std::exchange(last.entries[i].factory, nullptr);
    for (IClassFactory* factory : dropped)
        if (factory)
            factory->Release();
}

// Lets go of the thread's last fetched class objects when the thread ends.
// Set up by the thread's first fetch, off the path of every creation.
struct ThreadClassesRelease {
    bool armed = false;
    ~ThreadClassesRelease() { DropLastFetchedClasses(); }
};
thread_local ThreadClassesRelease t_classesRelease;

PlatformCreateFn RememberedFunction(REFCLSID clsid)
{
    RememberedClasses& remembered = ThisThreadClasses().remembered;
    const ULONG generation = g_activationGeneration.load(std::memory_order_acquire);
    if (remembered.generation != generation) {
        remembered.generation = generation;
        remembered.used = 0;
        remembered.oldest = 0;
    }
    for (std::size_t i = 0; i < remembered.used; ++i)
        if (remembered.entries[i].clsid == clsid)
            return remembered.entries[i].create;
    const PlatformCreateFn create = Activation::Instance().PlatformFunction(clsid);
    // Filled in order, then the oldest entry makes room.
    std::size_t at = remembered.used;
    if (at < RememberedClasses::kCount) {
        ++remembered.used;
    } else {
        at = remembered.oldest;
        remembered.oldest = (at + 1) % RememberedClasses::kCount;
    }
    remembered.entries[at] = {clsid, create};
    return create;
}

IClassFactory* LastFetchedFactory(REFCLSID clsid) noexcept
{
    const ULONG generation = g_activationGeneration.load(std::memory_order_acquire);
    for (const LastFetchedClasses::Entry& entry : ThisThreadClasses().last.entries)
        if (entry.factory && entry.clsid == clsid && entry.generation == generation)
            return entry.factory;
    return nullptr;
}

// The platform class of clsid, remembered among the thread's last fetched
// ones; null when the platform has none.
ComPtr<IClassFactory> FetchPlatformClass(REFCLSID clsid)
{
    const ULONG generation = g_activationGeneration.load(std::memory_order_acquire);
    ComPtr<IClassFactory> factory = Activation::Instance().PlatformClass(clsid);
    if (factory) {
        // A stale slot of the same class is reused, so that it lets go of
        // the class object it held.
        LastFetchedClasses& last = ThisThreadClasses().last;
        LastFetchedClasses::Entry* slot = nullptr;
        for (LastFetchedClasses::Entry& held : last.entries)
            if (held.factory && held.clsid == clsid)
                slot = &held;
        if (!slot) {
            slot = &last.entries[last.oldest];
            last.oldest = (last.oldest + 1) % LastFetchedClasses::kCount;
        }
        t_classesRelease.armed = true;
        LastFetchedClasses::Entry& entry = *slot;
        IClassFactory* dropped = entry.factory; // released after the slot is set
        entry.generation = generation;
        entry.clsid = clsid;
        entry.factory = ComPtr<IClassFactory>(factory).detach();
        if (dropped)
            dropped->Release();
    }
    return factory;
}

void ForgetLastFetchedClass() noexcept
{
    DropLastFetchedClasses();
}

} // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** ppv)
{
    CLEAR_OUT_OR_RETURN(ppv);
    RETURN_HR_IF(REGDB_E_CLASSNOTREG, !(context & CLSCTX_INPROC_SERVER));
    return kavo::Boundary([&]() -> HRESULT {
        Activation& activation = Activation::Instance();
        if (const ComPtr<IClassFactory> factory = activation.PlatformClass(clsid))
            return factory->QueryInterface(riid, ppv);

        for (const ServerPtr& server : activation.NamedServers()) {
            const HRESULT hr = server->getClassObject(clsid, riid, ppv);
            if (hr != CLASS_E_CLASSNOTAVAILABLE)
                return hr;
            *ppv = nullptr;
        }

        std::wstring path;
        const std::wstring key = L"CLSID\\" + GuidText(clsid) + L"\\InprocServer32";
        if (!RegistryReadString(HKEY_CLASSES_ROOT, key.c_str(), nullptr, path) || path.empty())
            return REGDB_E_CLASSNOTREG;
        ServerPtr server = activation.RegisteredServer(path);
        if (!server) {
            RETURN_IF_FAILED(LoadServer(path, server));
            server = activation.KeepRegisteredServer(path, std::move(server));
        }
        return server->getClassObject(clsid, riid, ppv);
    });
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv)
{
    CLEAR_OUT_OR_RETURN(ppv);
    // A class installed as a creation function is made by it directly, as
    // its class object would make it.
    if (context & CLSCTX_INPROC_SERVER) {
        if (IClassFactory* last = LastFetchedFactory(clsid))
            return last->CreateInstance(outer, riid, ppv);
        PlatformCreateFn create = nullptr;
        RETURN_IF_FAILED(kavo::Boundary([&] {
            create = RememberedFunction(clsid);
            return S_OK;
        }));
        if (create)
            return create(outer, riid, ppv);
        ComPtr<IClassFactory> platform;
        RETURN_IF_FAILED(kavo::Boundary([&] {
            platform = FetchPlatformClass(clsid);
            return S_OK;
        }));
        if (platform)
            return platform->CreateInstance(outer, riid, ppv);
    }
    ComPtr<IClassFactory> factory;
    RETURN_IF_FAILED(CoGetClassObject(clsid, context, nullptr, IClassFactory::iid, factory.put_void()));
    RETURN_HR_IF_NULL(E_NOINTERFACE, factory.get());
    return factory->CreateInstance(outer, riid, ppv);
}

HRESULT CoRegisterPlatformClass(REFCLSID clsid, IClassFactory* factory)
{
    RETURN_HR_IF_NULL(E_POINTER, factory);
    return kavo::Boundary([&] {
        Activation::Instance().InstallPlatformClass(clsid, ComPtr<IClassFactory>(factory));
        return S_OK;
    });
}

HRESULT CoRevokePlatformClass(REFCLSID clsid)
{
    return kavo::Boundary([&] { return Activation::Instance().RevokePlatformClass(clsid) ? S_OK : S_FALSE; });
}

HRESULT CoRegisterInprocServer(LPCWSTR path)
{
    RETURN_HR_IF(E_INVALIDARG, !path || !*path);
    return kavo::Boundary([&]() -> HRESULT {
        ServerPtr server;
        RETURN_IF_FAILED(LoadServer(path, server));
        // A module named twice keeps one entry; the second load is released
        // with the dropped record.
        return Activation::Instance().AddNamedServer(std::move(server)) ? S_OK : S_FALSE;
    });
}

HRESULT CoRevokeInprocServer(LPCWSTR path)
{
    RETURN_HR_IF(E_INVALIDARG, !path || !*path);
    return kavo::Boundary([&] {
        // The record, and with it the module, is released outside the lock.
        const ServerPtr removed = Activation::Instance().RemoveNamedServer(path);
        return removed ? S_OK : S_FALSE;
    });
}

ULONG CoGetActivationGeneration()
{
    return g_activationGeneration.load(std::memory_order_acquire);
}

void CoNoteActivationChange()
{
    g_activationGeneration.fetch_add(1, std::memory_order_acq_rel);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId)
{
    CLEAR_OUT_OR_RETURN(progId);
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring name;
        const std::wstring key = L"CLSID\\" + GuidText(clsid) + L"\\ProgID";
        if (!RegistryReadString(HKEY_CLASSES_ROOT, key.c_str(), nullptr, name))
            return REGDB_E_CLASSNOTREG;
        auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy);
        std::memcpy(copy, name.c_str(), (name.size() + 1) * sizeof(OLECHAR));
        *progId = copy;
        return S_OK;
    });
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    RETURN_IF_NULL_OUT(clsid);
    *clsid = GUID_NULL;
    RETURN_HR_IF(E_INVALIDARG, !progId);
    return kavo::Boundary([&]() -> HRESULT {
        // A registered name is one key name: a backslash would reach into
        // another part of the registry.
        const std::wstring name = progId;
        RETURN_HR_IF(CO_E_CLASSSTRING, name.empty() || name.find(L'\\') != std::wstring::npos);
        std::wstring text;
        if (!RegistryReadString(HKEY_CLASSES_ROOT, (name + L"\\CLSID").c_str(), nullptr, text))
            return CO_E_CLASSSTRING;
        CLSID found = GUID_NULL;
        RETURN_HR_IF(CO_E_CLASSSTRING, FAILED(CLSIDFromString(text.c_str(), &found)));
        *clsid = found;
        return S_OK;
    });
}

HRESULT CoCreateGuid(GUID* guid)
{
    RETURN_IF_NULL_OUT(guid);
    unsigned char bytes[sizeof(GUID)];
    std::size_t filled = 0;
    while (filled < sizeof(bytes)) {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        RETURN_HR_IF(E_FAIL, got <= 0);
        filled += static_cast<std::size_t>(got);
    }
    GUID result{};
    std::memcpy(&result, bytes, sizeof(result));
    // A random identifier: version 4, variant 10.
    result.Data3 = static_cast<std::uint16_t>((result.Data3 & 0x0FFF) | 0x4000);
    result.Data4[0] = static_cast<std::uint8_t>((result.Data4[0] & 0x3F) | 0x80);
    *guid = result;
    return S_OK;
}

HRESULT CreateFunctionClassFactory(PlatformCreateFn create, IClassFactory** factory)
{
    CLEAR_OUT_OR_RETURN(factory);
    RETURN_HR_IF_NULL(E_INVALIDARG, create);
    return kavo::Boundary([&] {
        *factory = new FunctionClassFactory(create);
        return S_OK;
    });
}

HRESULT CoRegisterPlatformFunction(REFCLSID clsid, PlatformCreateFn create)
{
    ComPtr<IClassFactory> factory;
    RETURN_IF_FAILED(CreateFunctionClassFactory(create, factory.put()));
    return kavo::Boundary([&] {
        Activation::Instance().InstallPlatformClass(clsid, std::move(factory), create);
        return S_OK;
    });
}
