// The foundation library's object array: an ordered list of object
// references (null entries allowed), created by class identifier. It also
// answers IXMLArrayItemType (oxbase/XmlArrayItemType.h) and IXMLSerialize:
// told its items' XML type T, it writes itself as the type "ArrayOfT" with
// one child element T per item, and XML readers create it for the array
// types of the library's object lists ("ArrayOfGPCodedValueDomainProperty",
// "ArrayOfGPDomain", ...; "ArrayOfObject" for an array told no item type).
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_ArrayObject = MakeGuid("{8F2B6061-AB00-11D2-87F4-0000F8751720}");

// Indexes run from 0 to count - 1; an index outside gives E_INVALIDARG.
struct IArray : IUnknown {
    static constexpr IID iid = MakeGuid("{AAFB54D9-AAF8-11D2-87F3-0000F8751720}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // The element with one reference added (null for an empty entry).
    virtual HRESULT get_Element(LONG index, IUnknown** element) = 0;
    // Appends the element, taking a reference of its own; null is allowed.
    virtual HRESULT Add(IUnknown* element) = 0;
    // Inserts before index (index count appends); the later ones move up.
    virtual HRESULT Insert(LONG index, IUnknown* element) = 0;
    // Removes the element at index; the later ones move down.
    virtual HRESULT Remove(LONG index) = 0;
    virtual HRESULT RemoveAll() = 0;

protected:
    ~IArray() = default;
};

struct IArray2 : IUnknown {
    static constexpr IID iid = MakeGuid("{C4B2BFC5-EB46-4909-801C-C32A6EDE120D}");
    // Puts element (null allowed) in place of the one at index, so that
    // positions stay as they were.
    virtual HRESULT Replace(LONG index, IUnknown* element) = 0;

protected:
    ~IArray2() = default;
};
