// The coordinate system value (a coordinate system parameter) and its data
// type.
#pragma once

#include "values/DataType.h"
#include "values/SpatialReferenceValue.h"

namespace kavo {

inline constexpr CLSID CLSID_GPCoordinateSystem = MakeGuid("{B3E1D7ED-A8D6-44A7-A911-817C361B574C}");
inline constexpr CLSID CLSID_GPCoordinateSystemType = MakeGuid("{7C9BDD1E-EAEB-4468-BC61-5572F460DCBC}");

// Its text is the spatial reference's WKT (the name alone for the unknown
// kind). It reads, in this order: an EPSG code (an integer text is read no
// other way), WKT, the name of a layer or dataset whose raster gives one, a
// catalog path (dataset, projection file) or a map member's path. Stream
// form version 1: the base's part, then the spatial reference object.
class GPCoordinateSystem final : public SpatialReferenceValue {
    KAVO_INTERFACES(GPCoordinateSystem, IGPCoordinateSystem, IGPToolTip, IGPValue, IXMLSerialize, IClone,
                    IPersistStream, ::kavo::AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(.clsid = &CLSID_GPCoordinateSystem, .name = L"GPCoordinateSystem",
                  .dataTypeClass = &CLSID_GPCoordinateSystemType)

public:
    explicit GPCoordinateSystem(IUnknown* outer);

    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // Copies the spatial reference of any value with IGPCoordinateSystem
    // (a spatial reference value too).
    HRESULT Assign(IClone* source) override { return AssignFrom<IGPCoordinateSystem>(source, true); }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        return EqualTo<IGPCoordinateSystem>(other, equal);
    }

private:
    ~GPCoordinateSystem() override = default;
};

inline constexpr DataTypeKind kGPCoordinateSystemTypeKind{
    {&CLSID_GPCoordinateSystemType, L"GPCoordinateSystemType", nullptr, nullptr, 4726},
    &GPCoordinateSystem::Identity, 4726, 4725, 4727,
    MakeGuid("{FE028F5B-0E2B-4892-91A3-DCAEB9FAA5B0}"), IGPCoordinateSystemType::iid, IGPCoordinateSystem::iid};
using GPCoordinateSystemType = DataType<kGPCoordinateSystemTypeKind, IGPCoordinateSystemType>;

} // namespace kavo
