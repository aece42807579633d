// Copying and comparing objects.
#pragma once

#include "com/unknown.h"

struct IClone : IUnknown {
    static constexpr IID iid = MakeGuid("{9BFF8AEB-E415-11D0-943C-080009EEBECB}");
    // An independent object of the same class with the same contents.
    virtual HRESULT Clone(IClone** copy) = 0;
    // Takes the contents of source; E_INVALIDARG for an object of another kind.
    virtual HRESULT Assign(IClone* source) = 0;
    // Whether the other object holds the same contents.
    virtual HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) = 0;
    // Whether the other object is this very object.
    virtual HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) = 0;

protected:
    ~IClone() = default;
};
