// The cartography library's time helpers: the time unit codes and their
// XML names.
#pragma once

#include "oxbase/UnitConversion.h"

#include <string>
#include <string_view>

namespace PlotwerkTimeHelpers {

// The XML name of a code ("kavoTimeDays"); a code without one gives the
// name of the unknown unit.
std::wstring ConvertTimeUnitsToXMLString(kavoTimeUnits units);
// The code of an XML name (exactly as written); any other text gives 0.
kavoTimeUnits ConvertXMLStringToTimeUnits(std::wstring_view text) noexcept;

} // namespace PlotwerkTimeHelpers
