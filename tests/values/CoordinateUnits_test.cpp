// Distances and areas in the coordinate units of real PROJ spatial
// references: a projected system in meters and one in US survey feet, a
// geographic one, and systems of no coordinate kind.
#include "values/CoordinateUnits.h"

#include "geometry/CoordinateSystems.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UnitConversion.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

ComPtr<ISpatialReference> FromCode(LONG code)
{
    ComPtr<ISpatialReferenceFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, factory->CreateFromCode(code, sr.put()));
    return sr;
}

constexpr double kFootUS = 1200.0 / 3937.0;
// Meters in one degree along a circle of radius 6378137, about 111319.49; 1000 m thus become about
// 0.00898 degrees.
constexpr double kDegreeMeters = std::numbers::pi * 6378137.0 / 180.0;

TEST(CoordinateUnitsTest, DistancesBecomeTheCoordinateUnitsOfTheContext)
{
    const auto feet = FromCode(2263);
    ComPtr<ILinearUnit> footUnit;
    // The unit is taken from the projected system itself, so as a context it must give the same
    // result as that system.
    ASSERT_EQ(S_OK, QueryAs<IProjectedCoordinateSystem>(feet.get())->get_CoordinateUnit(footUnit.put()));
    struct Case {
        double value;
        LONG units;
        IUnknown* context;
        HRESULT expectedStatus;
        double expected;
    };
    const auto utm = FromCode(32633);
    const auto wgs84 = FromCode(4326);
    const auto vertical = FromCode(5703);
    ComPtr<ISpatialReference> unknown;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_UnknownCoordinateSystem, unknown));
    // International feet go to a system in meters as 1000 * 0.3048 = 304.8. The S_FALSE rows
    // expect the value back unchanged.
    const Case cases[] = {
        {1000, kavoMeters, feet.get(), S_OK, 1000 / kFootUS},
        {1000, kavoFeetInt, utm.get(), S_OK, 304.8},
        {1000, kavoMeters, wgs84.get(), S_OK, 1000 / kDegreeMeters},
        {2, kavoDecimalDegrees, wgs84.get(), S_OK, 2},
        {1000, kavoMeters, footUnit.get(), S_OK, 1000 / kFootUS}, // a unit as the context
        {1000, kavoUnknownUnits, feet.get(), S_FALSE, 1000},
        {1000, kavoMeters, vertical.get(), S_FALSE, 1000},
        {1000, kavoMeters, unknown.get(), S_FALSE, 1000},
        {1000, kavoMeters, nullptr, S_FALSE, 1000},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a call that returns S_FALSE without writing the value is caught as
        // well.
        double converted = -1;
        EXPECT_EQ(c.expectedStatus, kavo::DistanceToCoordinateUnits(c.value, c.units, c.context, &converted))
            << c.value << " " << c.units;
        // The tolerance is relative, 1e-6 for an expected 1000, and needs positive expected
        // values.
        EXPECT_NEAR(c.expected, converted, 1e-9 * c.expected) << c.value << " " << c.units;
    }
    EXPECT_EQ(E_POINTER, kavo::DistanceToCoordinateUnits(1, kavoMeters, feet.get(), nullptr));
}

TEST(CoordinateUnitsTest, AreasBecomeSquareCoordinateUnits)
{
    const auto feet = FromCode(2263);
    const auto wgs84 = FromCode(4326);
    const auto vertical = FromCode(5703);
    // Areas use the mean of the two semi-axes, about 6367444.66, and not the equatorial radius
    // that distances use.
    const double radius = (6378137.0 + 6356752.314245179) / 2;
    const double radian = std::numbers::pi / 180;
    struct Case {
        double value;
        LONG units;
        IUnknown* context;
        HRESULT expectedStatus;
        double expected;
    };
    ComPtr<ILinearUnit> footUnit;
    ASSERT_EQ(S_OK, QueryAs<IProjectedCoordinateSystem>(feet.get())->get_CoordinateUnit(footUnit.put()));
    // A hectare is 10000 / 0.3048006², about 107638.67 square feet. For the geographic system,
    // dividing by the squared radius gives square radians, and dividing by the squared radian
    // gives square degrees, about 0.000081 for one square kilometer.
    const Case cases[] = {
        {1, kavoHectares, feet.get(), S_OK, 10000 / (kFootUS * kFootUS)},
        {1, kavoSquareKilometers, wgs84.get(), S_OK, 1e6 / (radius * radius) / (radian * radian)},
        {1, kavoHectares, footUnit.get(), S_FALSE, 1}, // a unit is no context for areas
        {1, kavoUnknownAreaUnits, feet.get(), S_FALSE, 1},
        {1, kavoHectares, vertical.get(), S_FALSE, 1},
    };
    for (const Case& c : cases) {
        // Starts at a value that no row expects, so the S_FALSE rows also prove that the input was
        // copied out.
        double converted = -1;
        EXPECT_EQ(c.expectedStatus, kavo::AreaToCoordinateUnits(c.value, c.units, c.context, &converted));
        EXPECT_NEAR(c.expected, converted, 1e-9 * c.expected);
    }
}

} // namespace
