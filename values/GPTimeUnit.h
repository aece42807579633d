// The time unit value (a span of time such as "3 Days") and its data type.
#pragma once

#include "plotwerk/PlotwerkTimeHelpers.h"
#include "values/UnitValue.h"
#include "values/ValueKinds.h"

namespace kavo {

inline constexpr LONG kMessageTimeUnitNumber = 1665;
inline constexpr LONG kMessageTimeUnitName = 1666;

// The number in the target units, through hours: a month counts 28 days
// and a year twelve such months (336 days); a code outside 1 to 10 counts
// as hours, and unknown units (0) on either side convert nothing.
double ConvertTimeUnits(double value, LONG from, LONG to) noexcept;

struct GPTimeUnitTraits {
    using Kind = IGPTimeUnit;
    static constexpr ClassIdentity identity = kGPTimeUnitIdentity;
    static const UnitNameIndex& Names() { return TimeUnitNames(); }
    static double Convert(double value, LONG from, LONG to) { return ConvertTimeUnits(value, from, to); }
    static constexpr LONG numberMessage = kMessageTimeUnitNumber;
    static constexpr LONG unitMessage = kMessageTimeUnitName;
    static constexpr bool documentNamespace = true;
    static constexpr bool readsTableNames = true;
    static std::wstring UnitsToXml(LONG units) { return PlotwerkTimeHelpers::ConvertTimeUnitsToXMLString(units); }
    static LONG XmlToUnits(std::wstring_view text) { return PlotwerkTimeHelpers::ConvertXMLStringToTimeUnits(text); }
};

using GPTimeUnit = UnitValue<GPTimeUnitTraits, IGPTimeUnit>;

using GPTimeUnitType = UnitType<GPTimeUnitTraits, kGPTimeUnitTypeKind, IGPTimeUnitType>;

} // namespace kavo
