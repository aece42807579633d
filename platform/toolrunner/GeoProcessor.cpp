// The geoprocessor: a platform class created by class identifier, whose
// environments are those of the calling thread.
#include "toolrunner/GPEnvironmentManager.h"

#include "EnvironmentList.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"

namespace {

platform::EnvironmentList& ThreadEnvironments()
{
    // Built on a thread's first call and destroyed when that thread ends, so no lock is needed
    // between threads.
    thread_local platform::EnvironmentList environments;
    return environments;
}

// Keeps no state of its own: two managers used on one thread see the same list, and a manager
// called from another thread works on that thread's list instead.
class ThreadEnvironmentManager final : public platform::PlatformObject<IGPEnvironmentManager> {
public:
    HRESULT FindEnvironment(BSTR name, IGPEnvironment** environment) override
    {
        return ThreadEnvironments().Find(name, environment);
    }
    HRESULT AddEnvironment(IGPEnvironment* environment) override { return ThreadEnvironments().Add(environment); }
    HRESULT RemoveAll() override
    {
        ThreadEnvironments().RemoveAll();
        return S_OK;
    }

private:
    ~ThreadEnvironmentManager() override = default;
};

class GeoProcessor final : public platform::PlatformObject<IGeoProcessor> {
public:
    HRESULT GetEnvironments(IGPEnvironmentManager** environments) override
    {
        // Each call makes a new manager, yet environments added through an earlier one on this
        // thread are still found.
        CLEAR_OUT_OR_RETURN(environments);
        return platform::CreatePlatformObject<ThreadEnvironmentManager>(
            nullptr, IGPEnvironmentManager::iid, reinterpret_cast<void**>(environments));
    }

private:
    ~GeoProcessor() override = default;
};

// Initialising this constant performs the registration, before CLSID_GeoProcessor can be created
// by identifier.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GeoProcessor, &platform::CreatePlatformObject<GeoProcessor>));

} // namespace
