// The application host factory, a platform class created by class
// identifier, and the one host object of the process that it hands out.
#include "toolrunner/GPAppHost.h"

#include "EnvironmentList.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "veltraxis/EnumInterfaces.h"
#include "elemfound/IGPDataTypeFactory.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

class GPHostItem final : public platform::PlatformObject<IGPHostItem> {
public:
    explicit GPHostItem(std::wstring name) : name_(std::move(name)) {}
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }

private:
    ~GPHostItem() override = default;
    std::wstring name_;
};

// Walks over its own copy of the names, so items added to or removed from the host later don't
// show up in an enumeration already handed out.
class GPHostItemEnum final : public platform::PlatformObject<IEnumGPHostItem> {
public:
    explicit GPHostItemEnum(std::vector<std::wstring> names) : names_(std::move(names)) {}
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT Next(IGPHostItem** item) override
    {
        CLEAR_OUT_OR_RETURN(item);
        // At the end the position stays where it is, so further calls go on giving S_FALSE until
        // Reset.
        RETURN_HR_IF(S_FALSE, next_ >= names_.size());
        // The item object is made on demand, so after a Reset the same name comes back as a new
        // object.
        return kavo::Boundary([&] {
            *item = new GPHostItem(names_[next_++]);
            return S_OK;
        });
    }

private:
    ~GPHostItemEnum() override = default;
    std::vector<std::wstring> names_;
    std::size_t next_ = 0;
};

// What the host knows comes from the calling thread's objects, so the one
// object serves every thread; its environment settings are the process's.
class GPAppHost final
    : public platform::PlatformObject<IGPAppHost, IGPEnvironmentManager, IGPAppHostParameterCheck, IGPAppHostItems> {
public:
    // A factory is created for each call and none is kept in the host, so no factory is shared
    // between threads through it.
    HRESULT GetDataTypeNames(IEnumGPName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        ComPtr<IGPDataTypeFactory> factory;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, factory));
        RETURN_HR_IF_NULL(E_FAIL, factory);
        return factory->GetDataTypeNames(names);
    }

    HRESULT FindEnvironment(BSTR name, IGPEnvironment** environment) override
    {
        return environments_.Find(name, environment);
    }
    HRESULT AddEnvironment(IGPEnvironment* environment) override { return environments_.Add(environment); }
    // Clears the environments only; the item names stay.
    HRESULT RemoveAll() override
    {
        environments_.RemoveAll();
        return S_OK;
    }

    // The platform's host is no application: it has no item.
    HRESULT GetHostItem(IUnknown** item) override
    {
        CLEAR_OUT_OR_RETURN(item);
        return S_FALSE;
    }

    // The platform's host has no checks of its own: it writes nothing.
    HRESULT CheckParameters(IArray*, IArray*, IUnknown*, IGPMessages*, VARIANT_BOOL, VARIANT_BOOL) override
    {
        return S_OK;
    }
    HRESULT GetGPItems(IEnumGPHostItem** items) override
    {
        CLEAR_OUT_OR_RETURN(items);
        return kavo::Boundary([&] {
            // The lock is needed just while the names are copied into the enumerator, which
            // afterwards works without it.
            const std::lock_guard held(itemsLock_);
            *items = new GPHostItemEnum(items_);
            return S_OK;
        });
    }
    // Names are not checked against those already held, so the same name can be in the list more
    // than once.
    HRESULT AddGPItem(BSTR name) override
    {
        return kavo::Boundary([&] {
            const std::lock_guard held(itemsLock_);
            items_.emplace_back(BstrView(name));
            return S_OK;
        });
    }
    HRESULT RemoveGPItem(BSTR name) override
    {
        const std::lock_guard held(itemsLock_);
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            // Case is ignored and only the first match goes: with "Map" and "map" in the list,
            // removing "MAP" leaves "map". The loop must end after the erase, which makes the
            // iterator invalid.
            if (kavo::EqualsNoCase(*it, BstrView(name))) {
                items_.erase(it);
                return S_OK;
            }
        }
        return S_FALSE;
    }

private:
    ~GPAppHost() override = default;

    platform::EnvironmentList environments_;
    // Guards items_ alone; the environment list has a lock of its own, so the two never wait for
    // each other.
    std::mutex itemsLock_;
    std::vector<std::wstring> items_;
};

class AppHostFactory final : public platform::PlatformObject<IAppHostFactory> {
public:
    HRESULT GetAppHost(IUnknown** host) override
    {
        CLEAR_OUT_OR_RETURN(host);
        // A local static is initialized once even if several threads arrive together, so every
        // factory object hands out the same host.
        static GPAppHost* const instance = new GPAppHost; // lives as long as the process
        return QueryTo<IUnknown>(instance, host);
    }

private:
    ~AppHostFactory() override = default;
};

// Only the factory is registered here; the host itself is reached through GetAppHost.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_AppHostFactory, &platform::CreatePlatformObject<AppHostFactory>));

} // namespace
