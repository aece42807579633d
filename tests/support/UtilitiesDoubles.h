// Doubles of the per-thread utilities object and data element utilities
// object, installed for their class identifiers for the life of a test. Like
// the real ones, each thread gets its own instance.
#pragma once

#include "com/unknown.h"
#include "elemfound/Forward.h"

#include <functional>

namespace kavo::testing {

class ScopedUtilitiesDoubles {
public:
    ScopedUtilitiesDoubles();
    ~ScopedUtilitiesDoubles();
    ScopedUtilitiesDoubles(const ScopedUtilitiesDoubles&) = delete;
    ScopedUtilitiesDoubles& operator=(const ScopedUtilitiesDoubles&) = delete;

    // What get_DataElementOptionA and get_DataElementOptionB answer, on
    // every thread.
    static void SetDataElementOptions(bool optionA, bool optionB) noexcept;
    // What the utilities double's operations do, for the life of the
    // doubles (on every thread). Without a hook, UnpackGPValue answers the
    // value itself as IGPValue, SyncDataElement does nothing, and
    // GetServerConnectionName and GetDataElementFromPath give no name; each
    // answers S_OK.
    using UnpackHook = std::function<HRESULT(IUnknown* value, IGPValue** unpacked)>;
    using SyncHook = std::function<HRESULT(IDataElement* element, IDEBrowseOptions* options)>;
    using ConnectionNameHook = std::function<HRESULT(IUnknown* element, IName** name)>;
    using PathNameHook = std::function<HRESULT(BSTR path, IName** name)>;
    static void OnUnpackGPValue(UnpackHook hook);
    static void OnSyncDataElement(SyncHook hook);
    static void OnGetServerConnectionName(ConnectionNameHook hook);
    static void OnGetDataElementFromPath(PathNameHook hook);
    // How many objects of each double have been made since installation.
    static LONG UtilitiesCreated() noexcept;
    static LONG DataElementUtilitiesCreated() noexcept;
};

} // namespace kavo::testing
