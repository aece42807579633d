/*
 * Checks the factors and names of the units of length, area and time. Lengths and areas are
 * converted once against written-out numbers and once against each other, the area factors being
 * compared with the squares of the length factors. The two families name their variants the
 * opposite way round: a plain length name is the US survey unit, a plain area name the
 * international one. The last test takes the codes to their XML names and back.
 */
#include "oxbase/UnitConversion.h"
#include "plotwerk/PlotwerkTimeHelpers.h"
#include "toolrunner/GeoprocessingUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(UnitConversionTest, DistancesUseUsSurveyPlainNamesAndInternationalIntNames)
{
    struct Case {
        double value;
        kavoUnits from, to;
        double expected;
    };
    // The survey foot is 1200/3937 m, about 0.3048006, so it differs from 0.3048 only in the
    // seventh decimal. One decimal degree is the arc of one degree on a circle of radius 6378137
    // m, about 111319.49 m. The last three rows have the unknown unit or a code outside 0 to 17 on
    // one side, and the value 7 comes back unchanged.
    const Case cases[] = {
        {1, kavoFeet, kavoMeters, 1200.0 / 3937.0},
        {1, kavoFeetInt, kavoMeters, 0.3048},
        {1, kavoNauticalMiles, kavoMeters, 1853.248},
        {1, kavoNauticalMilesInt, kavoMeters, 1852},
        {1, kavoMilesInt, kavoFeetInt, 5280},
        {36, kavoInchesInt, kavoYardsInt, 1},
        {72, kavoPoints, kavoInchesInt, 1},
        {1, kavoDecimalDegrees, kavoMeters, std::numbers::pi * 6378137.0 / 180.0},
        {2.5, kavoKilometers, kavoDecimeters, 25000},
        {7, kavoMeters, kavoMeters, 7},
        {7, kavoUnknownUnits, kavoMeters, 7},
        {7, kavoMeters, 18, 7},
        {7, -1, kavoFeet, 7},
    };
    // The tolerance is relative, because the sizes differ widely, and at 1e-9 it still tells
    // survey from international feet, which are 2e-6 apart. An expected value of 0 would leave no
    // tolerance at all.
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, ConvertUnits(c.value, c.from, c.to), 1e-9 * std::abs(c.expected))
            << c.from << " -> " << c.to;
}

TEST(UnitConversionTest, AreasAreTheSquaresWithIntPlainNamesAndUsSurveyUsNames)
{
    struct Case {
        double value;
        kavoAreaUnits from, to;
        double expected;
    };
    // An acre is 43560 square feet in either family, as long as both sides of the conversion
    // belong to the same one. Square kilometers to square millimeters is (1e6)², so 1e12. Code 20
    // lies just past the last area code, and the value 3 comes back unchanged.
    const Case cases[] = {
        {1, kavoSquareFeet, kavoSquareMeters, 0.3048 * 0.3048},
        {1, kavoSquareFeetUS, kavoSquareMeters, (1200.0 / 3937.0) * (1200.0 / 3937.0)},
        {1, kavoAcres, kavoSquareFeet, 43560},
        {1, kavoAcresUS, kavoSquareFeetUS, 43560},
        {1, kavoSquareNauticalMiles, kavoSquareMeters, 1852.0 * 1852.0},
        {1, kavoSquareNauticalMilesUS, kavoSquareMeters, 1853.248 * 1853.248},
        {2.5, kavoHectares, kavoAres, 250},
        {1, kavoSquareKilometers, kavoSquareMillimeters, 1e12},
        {3, kavoUnknownAreaUnits, kavoHectares, 3},
        {3, kavoHectares, 20, 3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, ConvertArea(c.value, c.from, c.to), 1e-9 * std::abs(c.expected))
            << c.from << " -> " << c.to;
}

// Each areal unit is the square of the linear unit its name pairs it with:
// the plain areal names with the linear names that end in Int, the areal
// names that end in US with the plain linear names.
TEST(UnitConversionTest, AreasAreTheSquaresOfTheirLinearUnits)
{
    // An acre is no square of a listed side, so it is counted in square yards: 4840 × 0.9144²
    // gives about 4046.856 square meters.
    const struct {
        kavoAreaUnits area;
        kavoUnits side;
        double count; // sides squared in one areal unit
    } pairs[] = {
        {kavoSquareInches, kavoInchesInt, 1},        {kavoSquareFeet, kavoFeetInt, 1},
        {kavoSquareYards, kavoYardsInt, 1},          {kavoAcres, kavoYardsInt, 4840},
        {kavoSquareMiles, kavoMilesInt, 1},          {kavoSquareMillimeters, kavoMillimeters, 1},
        {kavoSquareCentimeters, kavoCentimeters, 1}, {kavoSquareDecimeters, kavoDecimeters, 1},
        {kavoSquareMeters, kavoMeters, 1},           {kavoSquareKilometers, kavoKilometers, 1},
        {kavoSquareInchesUS, kavoInches, 1},         {kavoSquareFeetUS, kavoFeet, 1},
        {kavoSquareYardsUS, kavoYards, 1},           {kavoAcresUS, kavoYards, 4840},
        {kavoSquareMilesUS, kavoMiles, 1},           {kavoSquareNauticalMiles, kavoNauticalMilesInt, 1},
        {kavoSquareNauticalMilesUS, kavoNauticalMiles, 1},
    };
    for (const auto& p : pairs) {
        // The side comes from the length conversion itself, so a factor changed in one table and
        // not in the other fails here. The tolerance of 1e-12 leaves room for rounding only.
        const double side = ConvertUnits(1, p.side, kavoMeters);
        const double expected = p.count * side * side;
        EXPECT_NEAR(expected, ConvertArea(1, p.area, kavoSquareMeters), 1e-12 * expected) << p.area;
    }
}

// Every code's XML name reads back as the code; the names are the
// platform's, not the value tables' names; unknown names and codes fall to 0.
TEST(UnitXmlNamesTest, EveryCodeRoundTripsAndOthersAreUnknown)
{
    // Going there and back also proves that no two codes share a name, since a shared name could
    // give back only one of them.
    for (LONG code = 0; code <= 17; ++code)
        EXPECT_EQ(code, GeoprocessingUtil::ConvertXMLStringToUnits(GeoprocessingUtil::ConvertUnitsToXMLString(code)));
    for (LONG code = 0; code <= 19; ++code)
        EXPECT_EQ(code, GeoprocessingUtil::ConvertXMLStringToAreaUnits(
                            GeoprocessingUtil::ConvertAreaUnitsToXMLString(code)));
    for (LONG code = 0; code <= 10; ++code)
        EXPECT_EQ(code, PlotwerkTimeHelpers::ConvertXMLStringToTimeUnits(
                            PlotwerkTimeHelpers::ConvertTimeUnitsToXMLString(code)));

    // The names are exact: "Meters" without its prefix is unknown, and a length name means nothing
    // to the area reader. The time names differ from their constants, kavoDays being written as
    // "kavoTimeDays". Code 99 is written as the unknown unit.
    EXPECT_EQ(L"kavoMeters", GeoprocessingUtil::ConvertUnitsToXMLString(kavoMeters));
    EXPECT_EQ(L"kavoUnknownUnits", GeoprocessingUtil::ConvertUnitsToXMLString(99));
    EXPECT_EQ(0, GeoprocessingUtil::ConvertXMLStringToUnits(L"Meters"));
    EXPECT_EQ(0, GeoprocessingUtil::ConvertXMLStringToAreaUnits(L"kavoMeters"));
    EXPECT_EQ(L"kavoTimeDays", PlotwerkTimeHelpers::ConvertTimeUnitsToXMLString(kavoDays));
    EXPECT_EQ(0, PlotwerkTimeHelpers::ConvertXMLStringToTimeUnits(L"Days"));
}

} // namespace
