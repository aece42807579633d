// What a long operation asks, again and again, whether it may go on.
#pragma once

#include "com/unknown.h"

struct ICancelTracker : IUnknown {
    static constexpr IID iid = MakeGuid("{1B46642D-CA7B-51C5-B14D-7627B71038CD}");
    // VARIANT_FALSE when the operation is to stop.
    virtual HRESULT Continue(VARIANT_BOOL* keepGoing) = 0;

protected:
    ~ICancelTracker() = default;
};
