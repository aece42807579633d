// The public face of the per-thread data element utilities object
// DEUtilities (its class identifier is in veltraxis/IDEUtilities.h). Its
// operations are declared as their callers arrive.
#pragma once

#include "com/unknown.h"

struct IDEUtilities : IUnknown {
    static constexpr IID iid = MakeGuid("{39FCBA4F-FAD5-4360-A91E-F6C995205676}");

protected:
    ~IDEUtilities() = default;
};
