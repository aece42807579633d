#include "dataelements/types/DataElementTypes.h"

namespace kavo {

HRESULT SameDataElementType(IUnknown* self, IClone* other, VARIANT_BOOL* identical) noexcept
{
    RETURN_HR_IF(E_POINTER, !other || !identical);
    *identical = IsSameObject(self, other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
