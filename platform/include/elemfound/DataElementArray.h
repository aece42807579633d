// The data element core library's array of data elements: an ordered list
// of elements, created by class identifier. Indexes run from 0 to count - 1;
// an index outside gives E_INVALIDARG.
#pragma once

#include "com/unknown.h"
#include "elemfound/Forward.h"

inline constexpr CLSID CLSID_DataElementArray = MakeGuid("{796A16FE-2F8F-4971-B14B-E42F041F6703}");

struct IDataElementArray : IUnknown {
    static constexpr IID iid = MakeGuid("{98252E86-5228-4BCE-8034-E07E0B2EBA94}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // The element with one reference added.
    virtual HRESULT get_Element(LONG index, IDataElement** element) = 0;
    // Appends the element, taking a reference of its own; null gives
    // E_INVALIDARG.
    virtual HRESULT Add(IDataElement* element) = 0;

protected:
    ~IDataElementArray() = default;
};
