// The data element domain: the data element type texts a value may have.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPValue;

inline constexpr CLSID CLSID_DataElementDomain = MakeGuid("{B6F39D28-C6F6-45B4-A60C-2601A11BE4BD}");

// Type texts compare without regard to case.
struct IDataElementDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{5082C43E-0803-44AB-B978-68B79F6CE509}");
    virtual HRESULT get_TypeCount(LONG* count) = 0;
    // E_INVALIDARG for an index outside the list.
    virtual HRESULT get_TypeName(LONG index, BSTR* name) = 0;
    // Appends a text not yet held; removes the one held.
    virtual HRESULT AddType(BSTR name) = 0;
    virtual HRESULT RemoveType(BSTR name) = 0;
    // The children of a container element that are of the listed types.
    virtual HRESULT GetChildElements(IGPValue* value, IArray** children) = 0;

protected:
    ~IDataElementDomain() = default;
};
