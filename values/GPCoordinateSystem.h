// The coordinate system value (a coordinate system parameter) and its data
// type.
#pragma once

#include "values/DataType.h"
#include "values/SpatialReferenceValue.h"
#include "values/ValueKinds.h"

namespace kavo {

// Its text is the spatial reference's WKT (the name alone for the unknown
// kind). It reads, in this order: an EPSG code (an integer text is read no
// other way), WKT, the name of a layer or dataset whose raster gives one, a
// catalog path (dataset, projection file) or a map member's path. Stream
// form version 1: the base's part, then the spatial reference object.
class GPCoordinateSystem final : public SpatialReferenceValue {
    KAVO_INTERFACES(GPCoordinateSystem, IGPCoordinateSystem, IGPToolTip, IGPValue, IXMLSerialize, IClone,
                    IPersistStream, ::kavo::AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(kGPCoordinateSystemIdentity)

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

using GPCoordinateSystemType = DataType<kGPCoordinateSystemTypeKind, IGPCoordinateSystemType>;

} // namespace kavo
