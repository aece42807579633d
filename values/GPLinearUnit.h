// The linear unit value (a distance such as "5 Meters") and its data type.
#pragma once

#include "oxbase/UnitConversion.h"
#include "toolrunner/GeoprocessingUnits.h"
#include "values/UnitValue.h"

namespace kavo {

inline constexpr CLSID CLSID_GPLinearUnit = MakeGuid("{842DE5C7-80FB-4C41-8621-69DEAD3CC024}");
inline constexpr CLSID CLSID_GPLinearUnitType = MakeGuid("{6FCFE362-9E99-487E-867D-BBE96365AF8F}");

// Message numbers of the text reader: no number, an unknown unit.
inline constexpr LONG kMessageLinearUnitNumber = 799;
inline constexpr LONG kMessageLinearUnitName = 817;

struct GPLinearUnitTraits {
    using Kind = IGPLinearUnit;
    static constexpr ClassIdentity identity{.clsid = &CLSID_GPLinearUnit, .name = L"GPLinearUnit",
                                            .dataTypeClass = &CLSID_GPLinearUnitType};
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

inline constexpr DataTypeKind kGPLinearUnitTypeKind{
    {&CLSID_GPLinearUnitType, L"GPLinearUnitType", nullptr, nullptr, 4662},
    &GPLinearUnit::Identity, 4662, 4663, 4660,
    MakeGuid("{0625243D-AA23-4CD5-97ED-C1D6C2C18008}"), IGPLinearUnitType::iid, IGPLinearUnit::iid};
using GPLinearUnitType = UnitType<GPLinearUnitTraits, kGPLinearUnitTypeKind, IGPLinearUnitType>;

} // namespace kavo
