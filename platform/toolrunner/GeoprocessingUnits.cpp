/*
 * Converts linear and area units to and from the names used for them in XML. Each kind has one
 * table that serves both directions, so the text written for a listed unit is the text looked up
 * when reading. The lookups themselves are shared helpers that take the table as an argument.
 * There is no state beyond these constant tables.
 */
#include "toolrunner/GeoprocessingUnits.h"

#include "oxbase/CodeNames.h"

namespace GeoprocessingUtil {
namespace {

// The strings are data that ends up in documents, not mere labels: changing one means that text
// written earlier no longer matches. A new unit needs a row here to be known in both directions.
constexpr CodeName kLinearNames[] = {
    {kavoUnknownUnits, L"kavoUnknownUnits"},
    {kavoInches, L"kavoInches"},
    {kavoPoints, L"kavoPoints"},
    {kavoFeet, L"kavoFeet"},
    {kavoYards, L"kavoYards"},
    {kavoMiles, L"kavoMiles"},
    {kavoNauticalMiles, L"kavoNauticalMiles"},
    {kavoMillimeters, L"kavoMillimeters"},
    {kavoCentimeters, L"kavoCentimeters"},
    {kavoMeters, L"kavoMeters"},
    {kavoKilometers, L"kavoKilometers"},
    {kavoDecimalDegrees, L"kavoDecimalDegrees"},
    {kavoDecimeters, L"kavoDecimeters"},
    {kavoInchesInt, L"kavoInchesInt"},
    {kavoFeetInt, L"kavoFeetInt"},
    {kavoYardsInt, L"kavoYardsInt"},
    {kavoMilesInt, L"kavoMilesInt"},
    {kavoNauticalMilesInt, L"kavoNauticalMilesInt"},
};

// Kept apart from the linear table because the codes belong to another enumeration. The US
// variants have rows of their own, so they keep their identity through a round trip instead of
// merging with the plain units.
constexpr CodeName kArealNames[] = {
    {kavoUnknownAreaUnits, L"kavoUnknownAreaUnits"},
    {kavoSquareInches, L"kavoSquareInches"},
    {kavoSquareFeet, L"kavoSquareFeet"},
    {kavoSquareYards, L"kavoSquareYards"},
    {kavoAcres, L"kavoAcres"},
    {kavoSquareMiles, L"kavoSquareMiles"},
    {kavoSquareMillimeters, L"kavoSquareMillimeters"},
    {kavoSquareCentimeters, L"kavoSquareCentimeters"},
    {kavoSquareDecimeters, L"kavoSquareDecimeters"},
    {kavoSquareMeters, L"kavoSquareMeters"},
    {kavoAres, L"kavoAres"},
    {kavoHectares, L"kavoHectares"},
    {kavoSquareKilometers, L"kavoSquareKilometers"},
    {kavoSquareInchesUS, L"kavoSquareInchesUS"},
    {kavoSquareFeetUS, L"kavoSquareFeetUS"},
    {kavoSquareYardsUS, L"kavoSquareYardsUS"},
    {kavoAcresUS, L"kavoAcresUS"},
    {kavoSquareMilesUS, L"kavoSquareMilesUS"},
    {kavoSquareNauticalMiles, L"kavoSquareNauticalMiles"},
    {kavoSquareNauticalMilesUS, L"kavoSquareNauticalMilesUS"},
};

} // namespace

std::wstring ConvertUnitsToXMLString(kavoUnits units)
{
    // Copies the name found, so the caller owns its string.
    return std::wstring(NameOfCode(kLinearNames, units));
}

std::wstring ConvertAreaUnitsToXMLString(kavoAreaUnits units)
{
    return std::wstring(NameOfCode(kArealNames, units));
}

// Being noexcept, this must not meet a throwing lookup, which would end the process; the same
// holds for the area version.
kavoUnits ConvertXMLStringToUnits(std::wstring_view text) noexcept
{
    return CodeOfName(kLinearNames, text);
}

kavoAreaUnits ConvertXMLStringToAreaUnits(std::wstring_view text) noexcept
{
    return CodeOfName(kArealNames, text);
}

} // namespace GeoprocessingUtil
