// Copies and comparisons of objects through IClone, for the members that
// values, types, domains, schemas and the platform's objects hold.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/Clone.h"

// What CopyOf does with an object that has no IClone: hold the same object
// (Share), answer E_FAIL (Fail) or answer E_NOINTERFACE (Refuse). A copy
// without the interface asked for answers E_NOINTERFACE under Refuse and
// E_FAIL otherwise; a Clone that succeeds with no copy answers E_FAIL.
enum class CopyPolicy { Share, Fail, Refuse };

// A copy of the object through IClone, asked for I. A null object gives a
// null copy and S_OK; a failing Clone gives its status. The copy is null
// whenever the answer is a failure.
template <class I>
HRESULT CopyOf(IUnknown* object, ComPtr<I>& copy, CopyPolicy policy = CopyPolicy::Fail) noexcept
{
    copy.reset();
    if (!object)
        return S_OK;
    const HRESULT refused = policy == CopyPolicy::Refuse ? E_NOINTERFACE : E_FAIL;
    auto clone = QueryAs<IClone>(object);
    if (!clone) {
        if (policy != CopyPolicy::Share)
            return refused;
        copy = QueryAs<I>(object);
        return copy ? S_OK : refused;
    }
    ComPtr<IClone> made;
    RETURN_IF_FAILED(clone->Clone(made.put()));
    RETURN_HR_IF_NULL(E_FAIL, made);
    copy = QueryAs<I>(made.get());
    return copy ? S_OK : refused;
}

// The same, handed to an out-argument (E_POINTER for none; null first).
template <class I>
HRESULT CopyOf(IUnknown* object, I** copy, CopyPolicy policy = CopyPolicy::Fail) noexcept
{
    CLEAR_OUT_OR_RETURN(copy);
    ComPtr<I> made;
    RETURN_IF_FAILED(CopyOf(object, made, policy));
    *copy = made.detach();
    return S_OK;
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

// The same as a plain answer: a comparison that fails is no match.
inline bool ClonesEqual(IUnknown* own, IUnknown* other)
{
    bool same = false;
    return SUCCEEDED(ClonesEqual(own, other, same)) && same;
}
