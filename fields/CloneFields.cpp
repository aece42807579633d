/*
 * Gives the cloning template named entry points for field collections and envelopes, and compares
 * objects through IClone.
 */
#include "fields/CloneFields.h"

#include "geometry/Geometry.h"
#include "storefound/IField.h"

namespace kavo {

HRESULT CloneFields(IUnknown* source, IFields** copy) { return CloneAs(source, copy); }

bool EqualByClone(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return !a && !b;
    auto first = QueryAs<IClone>(a);
    auto second = QueryAs<IClone>(b);
    VARIANT_BOOL equal = VARIANT_FALSE;
    // A missing IClone or a failed comparison counts as unequal.
    return first && second && SUCCEEDED(first->IsEqual(second.get(), &equal)) && equal;
}

HRESULT CloneEnvelope(IUnknown* source, IEnvelope** copy) { return CloneAs(source, copy); }

} // namespace kavo
