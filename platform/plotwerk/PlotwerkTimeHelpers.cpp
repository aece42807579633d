/*
 * Converts time units to their XML names and back through a single table, so both directions agree
 * as long as each unit and each name occurs in it once. A new unit needs just one new row here,
 * and changing an existing name changes the text that is written and recognised.
 */
#include "plotwerk/PlotwerkTimeHelpers.h"

#include "oxbase/CodeNames.h"

namespace PlotwerkTimeHelpers {
namespace {

constexpr CodeName kTimeNames[] = {
    {kavoUnknownTimeUnits, L"kavoTimeUnknown"},
    {kavoMilliseconds, L"kavoTimeMilliseconds"},
    {kavoSeconds, L"kavoTimeSeconds"},
    {kavoMinutes, L"kavoTimeMinutes"},
    {kavoHours, L"kavoTimeHours"},
    {kavoDays, L"kavoTimeDays"},
    {kavoWeeks, L"kavoTimeWeeks"},
    {kavoMonths, L"kavoTimeMonths"},
    {kavoYears, L"kavoTimeYears"},
    {kavoDecades, L"kavoTimeDecades"},
    {kavoCenturies, L"kavoTimeCenturies"},
};

} // namespace

std::wstring ConvertTimeUnitsToXMLString(kavoTimeUnits units)
{
    return std::wstring(NameOfCode(kTimeNames, units));
}

kavoTimeUnits ConvertXMLStringToTimeUnits(std::wstring_view text) noexcept
{
    return CodeOfName(kTimeNames, text);
}

} // namespace PlotwerkTimeHelpers
