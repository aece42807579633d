// The foundation library's list of doubles, created by class identifier.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

inline constexpr CLSID CLSID_DoubleArray = MakeGuid("{60C06CA7-E09E-11D2-9F7B-00C04F8ECE27}");

// Indexes run from 0 to count - 1; an index outside gives E_INVALIDARG.
struct IDoubleArray : IUnknown {
    static constexpr IID iid = MakeGuid("{60C06CA6-E09E-11D2-9F7B-00C04F8ECE27}");
    virtual HRESULT get_Count(LONG* count) = 0;
    VELTRAXIS_RESERVED_SLOT(DoubleArray4)
    VELTRAXIS_RESERVED_SLOT(DoubleArray5)
    virtual HRESULT get_Element(LONG index, double* value) = 0;
    VELTRAXIS_RESERVED_SLOT(DoubleArray7)
    // Appends a number.
    virtual HRESULT Add(double value) = 0;

protected:
    ~IDoubleArray() = default;
};
