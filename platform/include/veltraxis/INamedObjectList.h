// A list of named entries, each with an object, as a field picker hands it
// to the utilities object for its labels.
#pragma once

#include "com/unknown.h"

struct INamedObjectList : IUnknown {
    static constexpr IID iid = MakeGuid("{B183E231-85ED-5068-A71A-1A7C227758E5}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // The entry's name and object; E_INVALIDARG outside 0 to count - 1.
    virtual HRESULT get_Name(LONG index, BSTR* name) = 0;
    virtual HRESULT get_Object(LONG index, IUnknown** object) = 0;

protected:
    ~INamedObjectList() = default;
};
