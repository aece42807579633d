// Copies and comparisons of objects through IClone, for the members that
// values, types and their bases hold.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/Clone.h"

// A copy of the object through IClone, asked for I; a null object gives a
// null copy and S_OK, an object that cannot be copied E_FAIL.
template <class I>
HRESULT CopyOf(I* object, ComPtr<I>& copy)
{
    copy.reset();
    if (!object)
        return S_OK;
    auto clone = QueryAs<IClone>(object);
    RETURN_HR_IF_NULL(E_FAIL, clone);
    ComPtr<IClone> made;
    RETURN_IF_FAILED(clone->Clone(made.put()));
    copy = QueryAs<I>(made.get());
    return copy ? S_OK : E_FAIL;
}

// Both absent, or both present, both copyable and equal by the first's
// IClone::IsEqual.
inline HRESULT ClonesEqual(IUnknown* own, IUnknown* other, bool& same)
{
    same = !own && !other;
    if (!own || !other)
        return S_OK;
    auto a = QueryAs<IClone>(own);
    auto b = QueryAs<IClone>(other);
    if (!a || !b)
        return S_OK;
    VARIANT_BOOL equal = VARIANT_FALSE;
    RETURN_IF_FAILED(a->IsEqual(b.get(), &equal));
    same = equal != VARIANT_FALSE;
    return S_OK;
}
