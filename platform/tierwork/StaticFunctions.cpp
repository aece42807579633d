/*
 * Finds the unit code of a spatial reference: a geographic system gives decimal degrees at once, a
 * projected one is matched by the length of its linear unit in meters.
 */
#include "tierwork/StaticFunctions.h"

#include "com/com_ptr.h"
#include "geometry/CoordinateSystems.h"
#include "geometry/ISpatialReference.h"

#include <cmath>

kavoUnits LookupUnitCode(ISpatialReference* spatialReference)
{
    if (!spatialReference)
        return kavoUnknownUnits;
    if (QueryAs<IGeographicCoordinateSystem>(spatialReference))
        return kavoDecimalDegrees;
    const auto projected = QueryAs<IProjectedCoordinateSystem>(spatialReference);
    ComPtr<ILinearUnit> unit;
    double meters = 0;
    if (!projected || FAILED(projected->get_CoordinateUnit(unit.put())) || !unit ||
        FAILED(unit->get_MetersPerUnit(&meters)) || !(meters > 0))
        return kavoUnknownUnits;
    // The linear codes run from inches to decimeters, decimal degrees aside.
    for (kavoUnits code = kavoInches; code <= kavoDecimeters; ++code) {
        if (code == kavoDecimalDegrees)
            continue;
        // The tolerance is relative, about 3e-10 meters for a unit of 0.3048, so a unit of
        // 0.3048006 meters does not match that length.
        const double length = ConvertUnits(1.0, code, kavoMeters);
        if (std::fabs(length - meters) <= 1e-9 * meters)
            return code;
    }
    return kavoUnknownUnits;
}
