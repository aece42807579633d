// The 16-bit flag some dependency elements of a tool carry, as the
// expression types read it. What the flag means is the element's.
#pragma once

#include "com/unknown.h"

struct IGPElementFlag : IUnknown {
    static constexpr IID iid = MakeGuid("{18B03157-5EA4-46AE-B0B1-F7769C7DAB32}");
    virtual HRESULT get_Flag(SHORT* flag) = 0;

protected:
    ~IGPElementFlag() = default;
};
