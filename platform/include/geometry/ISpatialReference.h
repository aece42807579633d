// The platform geometry library's spatial reference. Its operations are
// declared as their callers arrive.
#pragma once

#include "com/unknown.h"

struct ISpatialReference : IUnknown {
    static constexpr IID iid = MakeGuid("{4434D680-F4DA-11D1-BCA6-0000F875BCCE}");

protected:
    ~ISpatialReference() = default;
};
