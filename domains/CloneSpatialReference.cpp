#include "domains/CloneSpatialReference.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/Clone.h"

namespace kavo {

HRESULT CloneSpatialReference(ISpatialReference* source, ISpatialReference** copy)
{
    RETURN_IF_NULL_OUT(copy);
    *copy = nullptr;
    if (!source)
        return S_OK;
    ComPtr<IClone> clone = QueryAs<IClone>(source);
    RETURN_HR_IF_NULL(E_NOINTERFACE, clone);
    ComPtr<IClone> cloned;
    RETURN_IF_FAILED(clone->Clone(cloned.put()));
    RETURN_HR_IF_NULL(E_FAIL, cloned);
    return cloned->QueryInterface(ISpatialReference::iid, reinterpret_cast<void**>(copy));
}

} // namespace kavo
