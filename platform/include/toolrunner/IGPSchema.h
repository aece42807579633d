// The description of a tool output's schema. Its operations are declared
// here when a class of the library first builds them; the parameter only
// keeps, copies, compares and stores the object.
#pragma once

#include "com/unknown.h"

struct IGPSchema : IUnknown {
    static constexpr IID iid = MakeGuid("{5E78CE61-0B9F-43E8-84E3-C3F0C9DCE34F}");

protected:
    ~IGPSchema() = default;
};
