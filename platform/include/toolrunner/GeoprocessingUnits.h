// The XML names of the linear and areal unit codes (oxbase/UnitConversion.h)
// that the geoprocessing core library writes into documents and reads back.
#pragma once

#include "oxbase/UnitConversion.h"

#include <string>
#include <string_view>

namespace GeoprocessingUtil {

// The XML name of a code ("kavoMeters", "kavoSquareMeters"); a code without
// one gives the name of the unknown unit.
std::wstring ConvertUnitsToXMLString(kavoUnits units);
std::wstring ConvertAreaUnitsToXMLString(kavoAreaUnits units);
// The code of an XML name (exactly as written); any other text gives the
// unknown unit, 0.
kavoUnits ConvertXMLStringToUnits(std::wstring_view text) noexcept;
kavoAreaUnits ConvertXMLStringToAreaUnits(std::wstring_view text) noexcept;

} // namespace GeoprocessingUtil
