/*
 * Converts a distance or an area into the coordinate units that a context object leads to. Both
 * functions first copy the input to the output, then find the unit, convert to a common unit
 * (meters, square meters or decimal degrees) and divide by the unit's size. An S_FALSE after that
 * first copy therefore leaves the input value in place.
 */
#include "values/CoordinateUnits.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "geometry/CoordinateSystems.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/UnitConversion.h"

#include <cmath>
#include <limits>

namespace kavo {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The result tells whether the context has the Provider interface, not whether found was filled: a
// provider that gives no reference still answers true.
template <class Provider>
bool ProvidedBy(IUnknown* context, ComPtr<ISpatialReference>& found)
{
    const auto provider = QueryAs<Provider>(context);
    if (provider)
        provider->get_SpatialReference(found.put());
    return static_cast<bool>(provider);
}

// The spatial reference a provider hands out (a source of the second kind
// when asked, then a dataset), else the context itself when it is one.
ComPtr<ISpatialReference> SpatialReferenceOf(IUnknown* context, bool secondKind)
{
    ComPtr<ISpatialReference> found;
    // The first provider interface present ends the search even when found stays null; the context
    // is then not tried as a reference itself.
    if (!context || (secondKind && ProvidedBy<ISpatialReferenceSource>(context, found)) ||
        ProvidedBy<IGeoDataset>(context, found))
        return found;
    return QueryAs<ISpatialReference>(context);
}

// Whether the spatial reference is a projected or else a geographic
// system, and then its coordinate unit (null when it gives none).
bool CoordinateUnitOf(ISpatialReference* spatialReference, ComPtr<IUnit>& unit)
{
    if (const auto projected = QueryAs<IProjectedCoordinateSystem>(spatialReference)) {
        ComPtr<ILinearUnit> linear;
        projected->get_CoordinateUnit(linear.put());
        unit = QueryAs<IUnit>(linear.get());
        return true;
    }
    if (const auto geographic = QueryAs<IGeographicCoordinateSystem>(spatialReference)) {
        ComPtr<IAngularUnit> angular;
        geographic->get_CoordinateUnit(angular.put());
        unit = QueryAs<IUnit>(angular.get());
        return true;
    }
    return false;
}

double RadiansPerUnit(IAngularUnit* unit)
{
    // Zero stands for a missing unit or a failed call; both callers test for it before they
    // divide.
    double radians = 0;
    return unit && SUCCEEDED(unit->get_RadiansPerUnit(&radians)) ? radians : 0;
}

} // namespace

HRESULT DistanceToCoordinateUnits(double value, LONG units, IUnknown* context, double* converted)
{
    RETURN_IF_NULL_OUT(converted);
    *converted = value;
    RETURN_HR_IF(S_FALSE, units == kavoUnknownUnits);
    const ComPtr<ISpatialReference> spatialReference = SpatialReferenceOf(context, true);
    // The context's own unit stands unless the reference is projected or geographic; that system's
    // unit then replaces it, even with null, which ends in S_FALSE.
    ComPtr<IUnit> unit = QueryAs<IUnit>(context);
    if (spatialReference)
        CoordinateUnitOf(spatialReference.get(), unit);
    RETURN_HR_IF(S_FALSE, !unit);

    // Meters are the common step: 1 kilometer is 1000 meters, which at 0.3048 meters per unit
    // gives about 3280.84.
    if (QueryAs<ILinearUnit>(unit.get())) {
        double metersPerUnit = 1.0;
        if (FAILED(unit->get_ConversionFactor(&metersPerUnit)))
            metersPerUnit = 1.0;
        // A unit of no length converts nothing (rather than to infinity).
        RETURN_HR_IF(S_FALSE, metersPerUnit == 0 || !std::isfinite(metersPerUnit));
        *converted = ConvertUnits(value, units, kavoMeters) / metersPerUnit;
        return S_OK;
    }
    // Degrees become radians, then units: 0.9 degrees is about 0.015708 radians, or 1 in a unit of
    // that size.
    if (const auto angular = QueryAs<IAngularUnit>(unit.get())) {
        const double radians = RadiansPerUnit(angular.get());
        RETURN_HR_IF(S_FALSE, radians == 0);
        *converted = ConvertUnits(value, units, kavoDecimalDegrees) * kRadiansPerDegree / radians;
        return S_OK;
    }
    return S_FALSE;
}

HRESULT AreaToCoordinateUnits(double value, LONG units, IUnknown* context, double* converted)
{
    RETURN_IF_NULL_OUT(converted);
    *converted = value;
    RETURN_HR_IF(S_FALSE, units == kavoUnknownAreaUnits);
    const ComPtr<ISpatialReference> spatialReference = SpatialReferenceOf(context, false);
    RETURN_HR_IF(S_FALSE, !spatialReference);
    const double squareMeters = ConvertArea(value, units, kavoSquareMeters);

    // An area is divided by the unit's size twice: 10000 square meters at 0.3048 meters per unit
    // give about 107639.
    if (const auto projected = QueryAs<IProjectedCoordinateSystem>(spatialReference.get())) {
        ComPtr<ILinearUnit> unit;
        double metersPerUnit = 0;
        if (SUCCEEDED(projected->get_CoordinateUnit(unit.put())) && unit)
            unit->get_MetersPerUnit(&metersPerUnit);
        RETURN_HR_IF(S_FALSE, metersPerUnit == 0);
        *converted = (1 / metersPerUnit) * squareMeters * (1 / metersPerUnit);
        return S_OK;
    }
    if (const auto geographic = QueryAs<IGeographicCoordinateSystem>(spatialReference.get())) {
        ComPtr<IAngularUnit> unit;
        geographic->get_CoordinateUnit(unit.put());
        const double radians = RadiansPerUnit(unit.get());
        RETURN_HR_IF(S_FALSE, radians == 0);
        double semiMajor = std::numeric_limits<double>::quiet_NaN();
        double semiMinor = std::numeric_limits<double>::quiet_NaN();
        ComPtr<IDatum> datum;
        ComPtr<ISpheroid> spheroid;
        if (SUCCEEDED(geographic->get_Datum(datum.put())) && datum &&
            SUCCEEDED(datum->get_Spheroid(spheroid.put())) && spheroid) {
            spheroid->get_SemiMajorAxis(&semiMajor);
            spheroid->get_SemiMinorAxis(&semiMinor);
        }
        RETURN_HR_IF(S_FALSE, std::isnan(semiMajor) || std::isnan(semiMinor));
        // Dividing by the radius turns a length into radians, twice for an area. Axes of 6378137
        // and 6356752 give 6367444.5, so a degree spans about 111133 meters.
        const double radius = (semiMajor + semiMinor) * 0.5;
        *converted = (1 / radius) * squareMeters * (1 / radius) * (1 / radians) * (1 / radians);
        return S_OK;
    }
    return S_FALSE;
}

} // namespace kavo
