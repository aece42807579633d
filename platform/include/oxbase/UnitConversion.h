// The foundation library's unit codes and conversions of distances and
// areas between them.
#pragma once

#include "com/types.h"

// Linear units. The plain names are US survey units (a foot of 1200/3937
// meters, a nautical mile of 1853.248 meters); the names that end in Int
// are international ones (0.3048 meters, 1852 meters). A decimal degree
// counts as the arc of one degree on the equator of a sphere of 6378137
// meters.
using kavoUnits = LONG;
inline constexpr kavoUnits kavoUnknownUnits = 0;
inline constexpr kavoUnits kavoInches = 1;
inline constexpr kavoUnits kavoPoints = 2;
inline constexpr kavoUnits kavoFeet = 3;
inline constexpr kavoUnits kavoYards = 4;
inline constexpr kavoUnits kavoMiles = 5;
inline constexpr kavoUnits kavoNauticalMiles = 6;
inline constexpr kavoUnits kavoMillimeters = 7;
inline constexpr kavoUnits kavoCentimeters = 8;
inline constexpr kavoUnits kavoMeters = 9;
inline constexpr kavoUnits kavoKilometers = 10;
inline constexpr kavoUnits kavoDecimalDegrees = 11;
inline constexpr kavoUnits kavoDecimeters = 12;
inline constexpr kavoUnits kavoInchesInt = 13;
inline constexpr kavoUnits kavoFeetInt = 14;
inline constexpr kavoUnits kavoYardsInt = 15;
inline constexpr kavoUnits kavoMilesInt = 16;
inline constexpr kavoUnits kavoNauticalMilesInt = 17;

// Areal units: the squares of the linear ones, with the reverse naming (the
// plain names are international, the names that end in US are US survey
// units), plus acres, ares and hectares.
using kavoAreaUnits = LONG;
inline constexpr kavoAreaUnits kavoUnknownAreaUnits = 0;
inline constexpr kavoAreaUnits kavoSquareInches = 1;
inline constexpr kavoAreaUnits kavoSquareFeet = 2;
inline constexpr kavoAreaUnits kavoSquareYards = 3;
inline constexpr kavoAreaUnits kavoAcres = 4;
inline constexpr kavoAreaUnits kavoSquareMiles = 5;
inline constexpr kavoAreaUnits kavoSquareMillimeters = 6;
inline constexpr kavoAreaUnits kavoSquareCentimeters = 7;
inline constexpr kavoAreaUnits kavoSquareDecimeters = 8;
inline constexpr kavoAreaUnits kavoSquareMeters = 9;
inline constexpr kavoAreaUnits kavoAres = 10;
inline constexpr kavoAreaUnits kavoHectares = 11;
inline constexpr kavoAreaUnits kavoSquareKilometers = 12;
inline constexpr kavoAreaUnits kavoSquareInchesUS = 13;
inline constexpr kavoAreaUnits kavoSquareFeetUS = 14;
inline constexpr kavoAreaUnits kavoSquareYardsUS = 15;
inline constexpr kavoAreaUnits kavoAcresUS = 16;
inline constexpr kavoAreaUnits kavoSquareMilesUS = 17;
inline constexpr kavoAreaUnits kavoSquareNauticalMiles = 18;
inline constexpr kavoAreaUnits kavoSquareNauticalMilesUS = 19;

// Time units; their conversions belong to the values that hold them.
using kavoTimeUnits = LONG;
inline constexpr kavoTimeUnits kavoUnknownTimeUnits = 0;
inline constexpr kavoTimeUnits kavoMilliseconds = 1;
inline constexpr kavoTimeUnits kavoSeconds = 2;
inline constexpr kavoTimeUnits kavoMinutes = 3;
inline constexpr kavoTimeUnits kavoHours = 4;
inline constexpr kavoTimeUnits kavoDays = 5;
inline constexpr kavoTimeUnits kavoWeeks = 6;
inline constexpr kavoTimeUnits kavoMonths = 7;
inline constexpr kavoTimeUnits kavoYears = 8;
inline constexpr kavoTimeUnits kavoDecades = 9;
inline constexpr kavoTimeUnits kavoCenturies = 10;

// The value in the units wanted. The value comes back unchanged when the
// two codes are equal, when either is the unknown unit, and when either is
// not a code of its kind.
double ConvertUnits(double value, kavoUnits from, kavoUnits to) noexcept;
double ConvertArea(double value, kavoAreaUnits from, kavoAreaUnits to) noexcept;
