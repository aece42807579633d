// The areal unit value (an area such as "2.5 Hectares") and its data type.
// Both exist from document version 2 on; older documents get a double.
#pragma once

#include "oxbase/UnitConversion.h"
#include "toolrunner/GeoprocessingUnits.h"
#include "values/UnitValue.h"
#include "values/ValueKinds.h"

namespace kavo {

inline constexpr LONG kMessageArealUnitNumber = 799;
inline constexpr LONG kMessageArealUnitName = 798;
inline constexpr kavoTerrixVersion kArealUnitSupportedFrom = 2;

// Its XML type is always in c_xml_ns_kavo, and "Units" always the
// platform's XML name.
struct GPArealUnitTraits {
    using Kind = IGPArealUnit;
    static constexpr ClassIdentity identity = kGPArealUnitIdentity;
    static const UnitNameIndex& Names() { return ArealUnitNames(); }
    static double Convert(double value, LONG from, LONG to) { return ConvertArea(value, from, to); }
    static constexpr LONG numberMessage = kMessageArealUnitNumber;
    static constexpr LONG unitMessage = kMessageArealUnitName;
    static constexpr bool documentNamespace = false;
    static constexpr bool readsTableNames = false;
    static std::wstring UnitsToXml(LONG units) { return GeoprocessingUtil::ConvertAreaUnitsToXMLString(units); }
    static LONG XmlToUnits(std::wstring_view text) { return GeoprocessingUtil::ConvertXMLStringToAreaUnits(text); }
};

class GPArealUnit final
    : public UnitValue<GPArealUnitTraits, IGPArealUnit, IGPUnitImpl, IDocumentVersionSupport> {
public:
    using UnitValue::UnitValue;

    // Stores the units, as put_Units does.
    virtual HRESULT SetUnits(LONG units) { return put_Units(units); }

    // IGPUnitImpl
    HRESULT ConvertToCoordinateUnits(IUnknown* context, double* converted) override;

    // IDocumentVersionSupport: from version 2 on; below, a GPDouble holding
    // the number (the units are dropped).
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override
    {
        return SupportedFromVersion(kArealUnitSupportedFrom, version, supported);
    }
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;
};

class GPArealUnitType final
    : public UnitType<GPArealUnitTraits, kGPArealUnitTypeKind, IGPArealUnitType, IDocumentVersionSupport> {
public:
    using UnitType::UnitType;

    // From version 2 on; below, a GPDoubleType.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override
    {
        return SupportedFromVersion(kArealUnitSupportedFrom, version, supported);
    }
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;
};

} // namespace kavo
