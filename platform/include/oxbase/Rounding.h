// The foundation library's rounding of a double to a number of decimal
// digits, halves away from zero.
#pragma once

#include <cmath>

inline double GetRounded(double value, int digits) noexcept
{
    const double scale = std::pow(10.0, digits);
    const double rounded = std::round(value * scale) / scale;
    return std::isfinite(rounded) ? rounded : value;
}
