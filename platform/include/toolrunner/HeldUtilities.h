// A member that keeps the calling thread's utilities object for its owner.
#pragma once

#include "toolrunner/GPLayerBase.h"
#include "veltraxis/IGPUtilities.h"

namespace kavo {

// The thread's utilities object, held from construction (none when it
// cannot be had) and taken again on first need when it was not.
class HeldUtilities {
public:
    // None when the thread has none.
    IGPUtilities4* Get() noexcept
    {
        if (!utilities_)
            utilities_ = ThreadUtilities();
        return utilities_.get();
    }

private:
    ComPtr<IGPUtilities4> utilities_ = ThreadUtilities();
};

} // namespace kavo
