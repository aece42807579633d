/*
 * Out-of-line conversions between a scalar value's stored member and what its typed getter, typed
 * setter and VARIANT getter exchange.
 */
#include "values/ScalarValue.h"

#include <limits>

namespace kavo::scalar {

HRESULT HandOut(LONGLONG stored, LONG* out) noexcept
{
    // 2147483647 passes, while 2147483648 gives -1 with E_FAIL. A stored -1 also comes out as -1,
    // so only the result code tells the two apart.
    if (stored < std::numeric_limits<LONG>::min() || stored > std::numeric_limits<LONG>::max()) {
        *out = -1;
        return E_FAIL;
    }
    *out = static_cast<LONG>(stored);
    return S_OK;
}

HRESULT TakeIn(BSTR in, String& stored) noexcept
{
    return Boundary([&] {
        stored = String::FromBSTR(in);
        return S_OK;
    });
}

HRESULT ToVariant(VARIANT_BOOL stored, VARIANT* out) noexcept
{
    VariantInit(out);
    out->vt = VT_BOOL;
    out->boolVal = stored ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ToVariant(double stored, VARIANT* out) noexcept
{
    VariantInit(out);
    out->vt = VT_R8;
    out->dblVal = stored;
    return S_OK;
}

HRESULT ToVariant(LONGLONG stored, VARIANT* out) noexcept
{
    VariantInit(out);
    LONG narrow = 0;
    // The 32-bit getter doubles as the range test here.
    if (SUCCEEDED(HandOut(stored, &narrow))) {
        out->vt = VT_I4;
        out->lVal = narrow;
    } else {
        out->vt = VT_I8;
        out->llVal = stored;
    }
    return S_OK;
}

HRESULT ToVariant(const String& stored, VARIANT* out) noexcept
{
    VariantInit(out);
    BSTR copy = stored.AllocSysString();
    // The type is set only after this check, so a failed copy leaves an empty VARIANT.
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy);
    out->vt = VT_BSTR;
    out->bstrVal = copy;
    return S_OK;
}

} // namespace kavo::scalar
