#include "oxbase/UnitConversion.h"

#include <cstddef>
#include <numbers>
#include <span>

namespace {

constexpr double kFootUS = 1200.0 / 3937.0;
constexpr double kFootInt = 0.3048;
constexpr double kNauticalMileUS = 1853.248;
constexpr double kNauticalMileInt = 1852.0;
constexpr double kDegree = std::numbers::pi * 6378137.0 / 180.0;

// Meters per unit, by code.
constexpr double kMetersPer[] = {
    0,                      // unknown
    kFootUS / 12,           // inches
    0.0254 / 72,            // points
    kFootUS,                // feet
    kFootUS * 3,            // yards
    kFootUS * 5280,         // miles
    kNauticalMileUS,        // nautical miles
    0.001,                  // millimeters
    0.01,                   // centimeters
    1,                      // meters
    1000,                   // kilometers
    kDegree,                // decimal degrees
    0.1,                    // decimeters
    kFootInt / 12,          // inches, international
    kFootInt,               // feet, international
    kFootInt * 3,           // yards, international
    kFootInt * 5280,        // miles, international
    kNauticalMileInt,       // nautical miles, international
};

constexpr double Square(double x) { return x * x; }

// Square meters per unit, by code.
constexpr double kSquareMetersPer[] = {
    0,                              // unknown
    Square(kFootInt / 12),          // square inches
    Square(kFootInt),               // square feet
    Square(kFootInt * 3),           // square yards
    Square(kFootInt) * 43560,       // acres
    Square(kFootInt * 5280),        // square miles
    1e-6,                           // square millimeters
    1e-4,                           // square centimeters
    1e-2,                           // square decimeters
    1,                              // square meters
    100,                            // ares
    10000,                          // hectares
    1e6,                            // square kilometers
    Square(kFootUS / 12),           // square inches, US
    Square(kFootUS),                // square feet, US
    Square(kFootUS * 3),            // square yards, US
    Square(kFootUS) * 43560,        // acres, US
    Square(kFootUS * 5280),         // square miles, US
    Square(kNauticalMileInt),       // square nautical miles
    Square(kNauticalMileUS),        // square nautical miles, US
};

double Convert(std::span<const double> factors, double value, LONG from, LONG to) noexcept
{
    const auto known = [&](LONG code) { return code > 0 && static_cast<std::size_t>(code) < factors.size(); };
    if (from == to || !known(from) || !known(to))
        return value;
    return value * factors[static_cast<std::size_t>(from)] / factors[static_cast<std::size_t>(to)];
}

} // namespace

double ConvertUnits(double value, kavoUnits from, kavoUnits to) noexcept
{
    return Convert(kMetersPer, value, from, to);
}

double ConvertArea(double value, kavoAreaUnits from, kavoAreaUnits to) noexcept
{
    return Convert(kSquareMetersPer, value, from, to);
}
