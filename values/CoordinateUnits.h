// A distance or an area in the coordinate units of a spatial reference that
// a context object leads to: the conversion behind the unit values'
// ConvertToCoordinateUnits.
#pragma once

#include "com/unknown.h"

namespace kavo {

// The distance value (in the linear units given) in the coordinate units of
// the context's spatial reference, or of the context itself when it is a
// unit. *converted first receives the value; S_OK when converted, S_FALSE
// when *converted holds the value unconverted (units 0, no spatial
// reference or unit, a unit of no known kind or without a factor).
HRESULT DistanceToCoordinateUnits(double value, LONG units, IUnknown* context, double* converted);

// The same for an area (in areal units): square coordinate units of a
// projected system, square angular units of a geographic one on a sphere of
// the spheroid's mean axis.
HRESULT AreaToCoordinateUnits(double value, LONG units, IUnknown* context, double* converted);

} // namespace kavo
