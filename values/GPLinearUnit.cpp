/*
 * Passes the stored value, its units and the caller's context to DistanceToCoordinateUnits.
 */
#include "values/GPLinearUnit.h"

#include "values/CoordinateUnits.h"

namespace kavo {

HRESULT GPLinearUnit::ConvertToCoordinateUnits(IUnknown* context, double* converted)
{
    return DistanceToCoordinateUnits(value_, units_, context, converted);
}

} // namespace kavo
