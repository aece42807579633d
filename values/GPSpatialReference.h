// The spatial reference value (a spatial reference parameter, with the XY,
// Z and M precision, the XY and Z domains, the tolerances and the precision
// flag shown in its text) and its data type.
#pragma once

#include "values/DataType.h"
#include "values/SpatialReferenceValue.h"
#include "values/ValueKinds.h"

namespace kavo {

// The XY and Z domain faces with their accessor pair routed to named
// operations (the coordinate system face's pair of the same names holds
// the object; these copy it, and only with the part's precision).
struct XYDomainFace : IGPXYDomain {
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) final
    {
        return SetXYFromSpatialReference(spatialReference);
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) final
    {
        return GetDomainSpatialReference(spatialReference);
    }
    virtual HRESULT SetXYFromSpatialReference(ISpatialReference* spatialReference) = 0;
    virtual HRESULT GetDomainSpatialReference(ISpatialReference** spatialReference) = 0;

protected:
    ~XYDomainFace() = default;
};

// The envelope forms of an XY domain face, which the spatial reference
// value and the XY domain value share. ApplyEnvelope: none empties the
// value; otherwise the envelope's spatial reference goes to the face's
// putref_SpatialReference and its corners become the domain (the setter's
// status). EnvelopeOfDomain: a new envelope of the held spatial reference's
// XY domain, with a copy of it; none when none is held.
HRESULT ApplyEnvelope(IGPXYDomain* domain, IEnvelope* envelope);
HRESULT EnvelopeOfDomain(ISpatialReference* held, IEnvelope** envelope);

struct ZDomainFace : IGPZDomain {
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) final
    {
        return SetZFromSpatialReference(spatialReference);
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) final
    {
        return GetDomainSpatialReference(spatialReference);
    }
    virtual HRESULT SetZFromSpatialReference(ISpatialReference* spatialReference) = 0;
    virtual HRESULT GetDomainSpatialReference(ISpatialReference** spatialReference) = 0;

protected:
    ~ZDomainFace() = default;
};

// The text: the spatial reference's WKT, then ";"-separated fields in this
// order: XY origin and scale, Z origin and scale, M origin and scale, the
// XY, Z and M tolerances, and the precision word ("IsHighPrecision" or
// "IsLowPrecision"). "#" stands for a field without a value; fields up to
// the last one with a value are written, and all six before the precision
// word. Numbers are written with a full stop whatever the locale. A text
// without XY, Z and M fields is also read as an EPSG code, a layer or
// dataset name, a catalog path or a predefined name. Stream form version 3
// (0 to 2 read; 2 has one more 16-bit value after the object).
class GPSpatialReference final : public SpatialReferenceValue,
                                 public SpatialReferenceFace,
                                 public XYDomainFace,
                                 public ZDomainFace {
    KAVO_INTERFACES(GPSpatialReference, IGPSpatialReference, IGPCoordinateSystem, IGPXYDomain, IGPZDomain, IGPToolTip,
                    IGPValue, IXMLSerialize, IClone, IPersistStream, ::kavo::AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(kGPSpatialReferenceIdentity)

public:
    explicit GPSpatialReference(IUnknown* outer);

    HRESULT GetHeld(ISpatialReference** spatialReference) override { return SpatialReferenceValue::GetHeld(spatialReference); }
    HRESULT PutHeld(ISpatialReference* spatialReference) override { return SpatialReferenceValue::PutHeld(spatialReference); }

    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPXYDomain. The setters work on the held spatial reference (a
    // default one is made when none is held); the getters give zeros
    // without one.
    HRESULT SetXYDomain(double xMin, double xMax, double yMin, double yMax) override;
    HRESULT GetXYDomain(double* xMin, double* xMax, double* yMin, double* yMax) override;
    HRESULT SetXYOriginAndScale(double xOrigin, double yOrigin, double scale) override;
    HRESULT GetXYOriginAndScale(double* xOrigin, double* yOrigin, double* scale) override;
    HRESULT SetXYFromSpatialReference(ISpatialReference* spatialReference) override;
    HRESULT putref_Envelope(IEnvelope* envelope) override;
    HRESULT get_Envelope(IEnvelope** envelope) override;
    HRESULT GetDomainSpatialReference(ISpatialReference** spatialReference) override;

    // IGPZDomain
    HRESULT SetZOriginAndScale(double zOrigin, double scale) override;
    HRESULT GetZOriginAndScale(double* zOrigin, double* scale) override;
    HRESULT GetZDomain(double* zMin, double* zMax) override;
    HRESULT SetZDomain(double zMin, double zMax) override;
    HRESULT SetZFromSpatialReference(ISpatialReference* spatialReference) override;

    HRESULT Assign(IClone* source) override { return AssignFrom<IGPSpatialReference>(source, false); }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        return EqualTo<IGPSpatialReference>(other, equal);
    }

private:
    ~GPSpatialReference() override = default;

    // Makes the default spatial reference the held one when none is held;
    // its creation's failure when it cannot be made.
    HRESULT EnsureSpatialReference();
    // Holds a copy of the spatial reference when it has the part's
    // precision, else empties the value.
    HRESULT SetFromSpatialReference(ISpatialReference* spatialReference,
                                    HRESULT (ISpatialReference::*hasPrecision)(VARIANT_BOOL*));
};

using GPSpatialReferenceType = DataType<kGPSpatialReferenceTypeKind, IGPSpatialReferenceType, IGPCoordinateSystemType,
                                        IGPXYDomainType, IGPZDomainType>;

} // namespace kavo
