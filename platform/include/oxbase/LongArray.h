// The foundation library's list of 32-bit numbers, created by class
// identifier.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

inline constexpr CLSID CLSID_LongArray = MakeGuid("{98BFB808-E91F-11D2-9F81-00C04F8ECE27}");

// Indexes run from 0 to count - 1; an index outside gives E_INVALIDARG.
struct ILongArray : IUnknown {
    static constexpr IID iid = MakeGuid("{54F9FFB6-E91F-11D2-9F81-00C04F8ECE27}");
    virtual HRESULT get_Count(LONG* count) = 0;
    VELTRAXIS_RESERVED_SLOT(LongArray4)
    VELTRAXIS_RESERVED_SLOT(LongArray5)
    virtual HRESULT get_Element(LONG index, LONG* value) = 0;
    // Removes the number at index; the later ones move down.
    virtual HRESULT Remove(LONG index) = 0;
    // Appends a number.
    virtual HRESULT Add(LONG value) = 0;

protected:
    ~ILongArray() = default;
};
