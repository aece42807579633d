// Bodies of plain property accessors, shared by the classes that keep their
// properties as members: reading one into an out-argument (an interface
// pointer or a text comes with its own reference or copy) and writing one,
// which then calls changed() to mark the owner changed.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"

#include <string_view>

template <class T>
HRESULT ReadProperty(T* out, const T& member)
{
    RETURN_IF_NULL_OUT(out);
    *out = member;
    return S_OK;
}

template <class I>
HRESULT ReadProperty(I** out, const ComPtr<I>& member)
{
    RETURN_IF_NULL_OUT(out);
    return member.copy_to(out);
}

inline HRESULT ReadProperty(BSTR* out, const BString& member)
{
    RETURN_IF_NULL_OUT(out);
    return member.copy_to(out);
}

template <class T, class V, class Changed>
HRESULT WriteProperty(T& member, V value, Changed&& changed)
{
    member = T(value);
    changed();
    return S_OK;
}

// A text is copied inside the exception boundary; a null text is empty.
template <class Changed>
HRESULT WriteProperty(BString& member, BSTR text, Changed&& changed)
{
    return kavo::Boundary([&] {
        member = BString(text ? std::wstring_view(text, SysStringLen(text)) : std::wstring_view());
        changed();
        return S_OK;
    });
}
