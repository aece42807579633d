#include "values/GPTimeUnit.h"

#include <iterator>

namespace kavo {
namespace {

// How a unit stands to an hour, by code: so many of it in an hour (under an
// hour), or so many hours in it. A code without an entry counts as hours.
struct HourFactor {
    double factor;
    bool perHour;
};
constexpr HourFactor kHourFactors[] = {
    {1, false},       // unknown (not converted)
    {3600000, true},  // milliseconds
    {3600, true},     // seconds
    {60, true},       // minutes
    {1, false},       // hours
    {24, false},      // days
    {168, false},     // weeks
    {672, false},     // months of 28 days
    {8064, false},    // years of twelve such months
    {80640, false},   // decades
    {806400, false},  // centuries
};

const HourFactor* FactorOf(LONG code) noexcept
{
    return code >= 1 && code < static_cast<LONG>(std::size(kHourFactors)) ? &kHourFactors[code] : nullptr;
}

double IntoHours(double value, LONG code) noexcept
{
    const HourFactor* f = FactorOf(code);
    if (!f)
        return value;
    return f->perHour ? value / f->factor : value * f->factor;
}

double OutOfHours(double value, LONG code) noexcept
{
    const HourFactor* f = FactorOf(code);
    if (!f)
        return value;
    return f->perHour ? value * f->factor : value / f->factor;
}

} // namespace

double ConvertTimeUnits(double value, LONG from, LONG to) noexcept
{
    if (from == to || from == 0 || to == 0)
        return value;
    return OutOfHours(IntoHours(value, from), to);
}

} // namespace kavo
