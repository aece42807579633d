// The linear unit value (a distance such as "5 Meters") and its data type.
#pragma once

#include "oxbase/UnitConversion.h"
#include "toolrunner/GeoprocessingUnits.h"
#include "values/UnitValue.h"
#include "values/ValueKinds.h"

namespace kavo {

// Message numbers of the text reader: no number, an unknown unit.
inline constexpr LONG kMessageLinearUnitNumber = 799;
inline constexpr LONG kMessageLinearUnitName = 817;

struct GPLinearUnitTraits {
    using Kind = IGPLinearUnit;
    static constexpr ClassIdentity identity = kGPLinearUnitIdentity;
    static const UnitNameIndex& Names() { return LinearUnitNames(); }
    static double Convert(double value, LONG from, LONG to) { return ConvertUnits(value, from, to); }
    static constexpr LONG numberMessage = kMessageLinearUnitNumber;
    static constexpr LONG unitMessage = kMessageLinearUnitName;
    static constexpr bool documentNamespace = true;
    static constexpr bool readsTableNames = true;
    static std::wstring UnitsToXml(LONG units) { return GeoprocessingUtil::ConvertUnitsToXMLString(units); }
    static LONG XmlToUnits(std::wstring_view text) { return GeoprocessingUtil::ConvertXMLStringToUnits(text); }
};

class GPLinearUnit final : public UnitValue<GPLinearUnitTraits, IGPLinearUnit, IGPLinearUnit2, IGPUnitImpl> {
public:
    using UnitValue::UnitValue;

    // IGPLinearUnit2: as put_Units.
    HRESULT SetUnits(LONG units) override { return put_Units(units); }
    // IGPUnitImpl
    HRESULT ConvertToCoordinateUnits(IUnknown* context, double* converted) override;
};

using GPLinearUnitType = UnitType<GPLinearUnitTraits, kGPLinearUnitTypeKind, IGPLinearUnitType>;

} // namespace kavo
