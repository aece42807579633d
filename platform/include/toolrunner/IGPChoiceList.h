// A parameter's list of choices, which dialogs offer for its value. Its
// operations are declared here when a class of the library first builds
// them; the parameter only keeps, copies, compares and stores the object.
#pragma once

#include "com/unknown.h"

struct IGPChoiceList : IUnknown {
    static constexpr IID iid = MakeGuid("{1A4B7A52-E1D9-4AB8-A741-70467CBF9F5F}");

protected:
    ~IGPChoiceList() = default;
};
