/*
 * Keeps environments by name under one lock, asking each held object for its name on every lookup
 * instead of storing names beside them. An environment's get_Name therefore runs while the lock is
 * held and must not call back into the same list, because the mutex is not recursive.
 */
#include "EnvironmentList.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"

namespace platform {
namespace {

// An environment whose name can't be read counts as not matching, so the search goes on past it.
bool Named(IGPEnvironment* environment, std::wstring_view name)
{
    BString own;
    return SUCCEEDED(environment->get_Name(own.put())) && kavo::CompareNoCase(own.view(), name) == 0;
}

} // namespace

HRESULT EnvironmentList::Find(BSTR name, IGPEnvironment** environment)
{
    CLEAR_OUT_OR_RETURN(environment);
    const std::lock_guard<std::mutex> hold(lock_);
    for (const auto& held : environments_)
        if (Named(held.get(), BstrView(name))) {
            *environment = ComPtr<IGPEnvironment>(held).detach();
            return S_OK;
        }
    return S_FALSE;
}

HRESULT EnvironmentList::Add(IGPEnvironment* environment)
{
    RETURN_HR_IF_NULL(E_POINTER, environment);
    BString name;
    RETURN_IF_FAILED(environment->get_Name(name.put()));
    return kavo::Boundary([&] {
        const std::lock_guard<std::mutex> hold(lock_);
        for (auto& held : environments_)
            if (Named(held.get(), name.view())) {
                // A replacement keeps the old entry's position.
                held = ComPtr<IGPEnvironment>(environment);
                return S_OK;
            }
        environments_.emplace_back(environment);
        return S_OK;
    });
}

void EnvironmentList::RemoveAll() noexcept
{
    // Declared outside the locked block, so the environments are released after the lock is given
    // up.
    std::vector<ComPtr<IGPEnvironment>> released;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        released.swap(environments_);
    }
}

} // namespace platform
