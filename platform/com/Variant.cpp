/*
 * Initialises, clears and copies VARIANT values according to who owns what they hold. Texts,
 * interface references and arrays held by value belong to the variant, so clearing releases them
 * and copying duplicates them or adds a reference. By-reference variants are copied as bare
 * pointers and release nothing. Clearing and copying first check the type tag, so an unsupported
 * tag is refused before any member is touched.
 */
#include "com/variant.h"

#include "com/bstr.h"
#include "com/errors.h"
#include "com/safearray.h"
#include "com/unknown.h"

#include <algorithm>
#include <cstring>

namespace {

// The types a VARIANT may hold by value, besides arrays of doubles and of
// bytes;
// VT_VARIANT is valid only by reference.
constexpr VARTYPE kByValueTypes[] = {
    VT_EMPTY, VT_NULL, VT_I2,      VT_I4,       VT_R4,  VT_R8,  VT_CY,  VT_DATE,
    VT_BSTR,  VT_DISPATCH, VT_ERROR, VT_BOOL, VT_UNKNOWN, VT_DECIMAL, VT_I1, VT_UI1,
    VT_UI2,   VT_UI4,  VT_I8,      VT_UI8,      VT_INT, VT_UINT,
};

// The arrays a VARIANT holds: numbers, bytes (a stored object) and objects.
constexpr VARTYPE kDoubleArray = VT_ARRAY | VT_R8;
constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;
constexpr VARTYPE kObjectArray = VT_ARRAY | VT_UNKNOWN;

bool IsValidType(VARTYPE vt)
{
    // The flag is masked off first, so the three array types are accepted by value and by
    // reference alike, while other arrays fail at the next test.
    const VARTYPE byValue = vt & ~VT_BYREF;
    if (byValue == kDoubleArray || byValue == kByteArray || byValue == kObjectArray)
        return true;
    if (vt & VT_ARRAY)
        return false;
    if (vt & VT_BYREF) {
        const VARTYPE base = vt & ~VT_BYREF;
        return base == VT_VARIANT ||
               (base != VT_EMPTY && base != VT_NULL && std::ranges::find(kByValueTypes, base) != std::end(kByValueTypes));
    }
    return std::ranges::find(kByValueTypes, vt) != std::end(kByValueTypes);
}

} // namespace

void VariantInit(VARIANT* v)
{
    if (!v)
        return;
    std::memset(static_cast<void*>(v), 0, sizeof(VARIANT));
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, v);
    RETURN_HR_IF(DISP_E_BADVARTYPE, !IsValidType(v->vt));
    // A by-reference variant owns nothing; by value it owns its text or its
    // interface reference.
    switch (v->vt) {
    case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (IUnknown* unknown = v->punkVal)
            unknown->Release();
        break;
    case kDoubleArray:
    case kByteArray:
    case kObjectArray:
        // If destroying the array fails, the variant keeps its type and pointer, because the reset
        // below is not reached.
        RETURN_IF_FAILED(SafeArrayDestroy(v->parray));
        break;
    default:
        break;
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    RETURN_HR_IF(E_INVALIDARG, !dest || !src);
    if (dest == src)
        return S_OK;
    RETURN_HR_IF(DISP_E_BADVARTYPE, !IsValidType(src->vt));
    // The source type is checked before this, so a bad source leaves dest alone. If a later
    // allocation fails, dest stays empty.
    RETURN_IF_FAILED(VariantClear(dest));
    switch (src->vt) {
    case VT_BSTR: {
        BSTR copy = nullptr;
        if (src->bstrVal) {
            // By bytes, so an odd byte length survives the copy too.
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                         SysStringByteLen(src->bstrVal));
            RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy);
        }
        // The plain copy brings over the source's pointer, which must be replaced at once or both
        // variants would free the same text.
        std::memcpy(static_cast<void*>(dest), src, sizeof(VARIANT));
        dest->bstrVal = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
        std::memcpy(static_cast<void*>(dest), src, sizeof(VARIANT));
        // Both variants now hold the same object, and each will release it once.
        if (dest->punkVal)
            dest->punkVal->AddRef();
        return S_OK;
    case kDoubleArray:
    case kByteArray:
    case kObjectArray: {
        SAFEARRAY* copy = nullptr;
        if (src->parray)
            RETURN_IF_FAILED(SafeArrayCopy(src->parray, &copy));
        std::memcpy(static_cast<void*>(dest), src, sizeof(VARIANT));
        dest->parray = copy;
        return S_OK;
    }
    default:
        // For a by-reference source this copies the pointer, so both variants refer to the same
        // storage.
        std::memcpy(static_cast<void*>(dest), src, sizeof(VARIANT));
        return S_OK;
    }
}
