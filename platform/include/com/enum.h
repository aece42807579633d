// String lists and their enumerator, as the platform's objects exchange them.
#pragma once

#include "com/unknown.h"

// Hands out strings one at a time; each is a new copy for the caller.
struct IEnumBSTR : IUnknown {
    static constexpr IID iid = MakeGuid("{18A45BA8-1266-11D1-86AD-0000F8751720}");
    virtual HRESULT Next(BSTR* text) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumBSTR() = default;
};

// A fillable list of strings; the list keeps its own copies.
struct IBStringArray : IUnknown {
    static constexpr IID iid = MakeGuid("{0C39CB39-FD27-49DA-89D2-FC3F017064F9}");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Element(LONG index, BSTR* text) = 0;
    virtual HRESULT Add(BSTR text) = 0;
    virtual HRESULT Insert(LONG index, BSTR text) = 0;
    virtual HRESULT Remove(LONG index) = 0;
    virtual HRESULT RemoveAll() = 0;
    virtual HRESULT put_Element(LONG index, BSTR text) = 0;

protected:
    ~IBStringArray() = default;
};
