// Doubles of the per-thread utilities object and data element utilities
// object, installed for their class identifiers for the life of a test. Like
// the real ones, each thread gets its own instance.
#pragma once

#include "com/types.h"
#include "com/unknown.h"

#include <functional>

struct IFields;
struct IGPValue;

namespace kavo::testing {

// What some slots of the utilities double answer, for the test that sets
// them; a slot without a hook answers E_NOTIMPL. Slots the double answers
// by itself: IsSamePathPrefix (the data element utilities' pattern rule) and
// UnpackGPValue (the value itself, asked for IGPValue).
struct UtilitiesHooks {
    // IGPUtilities4::GetFields.
    std::function<HRESULT(IUnknown* value, IFields** fields)> getFields;
    // IGPUtilitiesImpl::GetFields and GetFieldsEx.
    std::function<HRESULT(IGPValue* value, IFields** fields)> getFieldsEx;
    // IGPUtilitiesImpl::GetDisplayTableInfo.
    std::function<HRESULT(IUnknown* value, IFields* fields)> getDisplayTableInfo;
};

class ScopedUtilitiesDoubles {
public:
    ScopedUtilitiesDoubles();
    ~ScopedUtilitiesDoubles();
    ScopedUtilitiesDoubles(const ScopedUtilitiesDoubles&) = delete;
    ScopedUtilitiesDoubles& operator=(const ScopedUtilitiesDoubles&) = delete;

    // What get_DataElementOptionA and get_DataElementOptionB answer, on
    // every thread.
    static void SetDataElementOptions(bool optionA, bool optionB) noexcept;
    // The hooks, on every thread, until the doubles go.
    static void SetHooks(UtilitiesHooks hooks);
    // How many objects of each double have been made since installation.
    static LONG UtilitiesCreated() noexcept;
    static LONG DataElementUtilitiesCreated() noexcept;
};

} // namespace kavo::testing
