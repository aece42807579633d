// Copies of geodatabase objects through their IClone: field collections,
// envelopes and (domains/CloneSpatialReference.h) spatial references.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/Clone.h"

struct IEnvelope;
struct IFields;

namespace kavo {

// The out-argument is set to null first. A null source gives S_OK and null;
// a source without IClone E_NOINTERFACE; a failing Clone its status; a null
// clone E_FAIL; otherwise the status of asking the clone for I.
template <class I>
HRESULT CloneAs(IUnknown* source, I** copy)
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
    return cloned->QueryInterface(I::iid, reinterpret_cast<void**>(copy));
}

HRESULT CloneFields(IUnknown* source, IFields** copy);
// Whether two objects are both absent, or equal by the first one's
// IClone::IsEqual.
bool EqualByClone(IUnknown* a, IUnknown* b);
HRESULT CloneEnvelope(IUnknown* source, IEnvelope** copy);

} // namespace kavo
