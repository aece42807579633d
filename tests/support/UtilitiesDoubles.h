// Doubles of the per-thread utilities object and data element utilities
// object, installed for their class identifiers for the life of a test. Like
// the real ones, each thread gets its own instance.
#pragma once

#include "com/types.h"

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
    // How many objects of each double have been made since installation.
    static LONG UtilitiesCreated() noexcept;
    static LONG DataElementUtilitiesCreated() noexcept;
};

} // namespace kavo::testing
