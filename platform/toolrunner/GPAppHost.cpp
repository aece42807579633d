// The application host factory, a platform class created by class
// identifier, and the one host object of the process that it hands out.
#include "toolrunner/GPAppHost.h"

#include "EnvironmentList.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "veltraxis/EnumInterfaces.h"
#include "elemfound/IGPDataTypeFactory.h"

namespace {

// What the host knows comes from the calling thread's objects, so the one
// object serves every thread; its environment settings are the process's.
class GPAppHost final
    : public platform::PlatformObject<IGPAppHost, IGPEnvironmentManager, IGPAppHostParameterCheck> {
public:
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

private:
    ~GPAppHost() override = default;

    platform::EnvironmentList environments_;
};

class AppHostFactory final : public platform::PlatformObject<IAppHostFactory> {
public:
    HRESULT GetAppHost(IUnknown** host) override
    {
        CLEAR_OUT_OR_RETURN(host);
        static GPAppHost* const instance = new GPAppHost; // lives as long as the process
        return QueryTo<IUnknown>(instance, host);
    }

private:
    ~AppHostFactory() override = default;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_AppHostFactory, &platform::CreatePlatformObject<AppHostFactory>));

} // namespace
