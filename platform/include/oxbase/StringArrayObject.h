// The foundation library's list of texts, created by class identifier. It
// also answers IXMLSerialize: it writes itself as the type "ArrayOfString"
// with one text element "String" per entry, and XML readers create it for
// that type.
#pragma once

#include "com/unknown.h"

#include <span>
#include <string_view>

inline constexpr CLSID CLSID_StringArrayObject = MakeGuid("{A7F92065-36CE-47B6-A463-4763DA947CC2}");

// Indexes run from 0 to count - 1; an index outside gives E_INVALIDARG.
struct IStringArray : IUnknown {
    static constexpr IID iid = MakeGuid("{206216C9-7253-4A4D-92DD-60329FD9D792}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // A new copy of the text at index.
    virtual HRESULT get_Element(LONG index, BSTR* text) = 0;
    // Appends a copy of the text (a null text is the empty text).
    virtual HRESULT Add(BSTR text) = 0;

protected:
    ~IStringArray() = default;
};

// A new list holding copies of the texts, in their order; made in one step,
// without a call per text.
HRESULT MakeStringArray(std::span<const std::wstring_view> texts, IStringArray** array);
