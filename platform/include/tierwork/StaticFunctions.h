// The layer library's unit code of a spatial reference.
#pragma once

#include "oxbase/UnitConversion.h"

struct ISpatialReference;

// The unit code of the spatial reference's coordinates: the linear unit
// of a projected system matched by its length in meters, decimal degrees
// for a geographic one; the unknown unit for anything else or null.
kavoUnits LookupUnitCode(ISpatialReference* spatialReference);
