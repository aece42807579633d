// The faces of the coordinate system and spatial reference values, and the
// XY and Z domain faces that the spatial reference value shares with the
// domain values (in the order the domain values declare them).
#pragma once

#include "com/unknown.h"
#include "veltraxis/IGPToolTip.h"
#include "veltraxis/ValueInterfaces.h"

struct IEnvelope;
struct ISpatialReference;

// A value holding a spatial reference object. putref_SpatialReference holds
// the object given (not a copy); a null one empties the value.
struct IGPCoordinateSystem : IUnknown {
    static constexpr IID iid = MakeGuid("{3DF8CE99-D13B-4EF0-84EB-CD21CCC45C66}");
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0;

protected:
    ~IGPCoordinateSystem() = default;
};

// The same two operations on the spatial reference value.
struct IGPSpatialReference : IUnknown {
    static constexpr IID iid = MakeGuid("{DC09967A-6A3F-4952-9869-8C6A14537AC8}");
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0;

protected:
    ~IGPSpatialReference() = default;
};

// The XY part of a spatial reference: its domain and its precision grid.
// putref_SpatialReference keeps a copy of a spatial reference that has an
// XY precision and empties the value for any other; putref_Envelope takes
// an envelope's spatial reference and its corners as the domain.
struct IGPXYDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{DA17857C-B50A-47EF-BD28-0FD2B88BA7C8}");
    virtual HRESULT SetXYDomain(double xMin, double xMax, double yMin, double yMax) = 0;
    virtual HRESULT GetXYDomain(double* xMin, double* xMax, double* yMin, double* yMax) = 0;
    virtual HRESULT SetXYOriginAndScale(double xOrigin, double yOrigin, double scale) = 0;
    virtual HRESULT GetXYOriginAndScale(double* xOrigin, double* yOrigin, double* scale) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0;
    virtual HRESULT putref_Envelope(IEnvelope* envelope) = 0;
    virtual HRESULT get_Envelope(IEnvelope** envelope) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;

protected:
    ~IGPXYDomain() = default;
};

// The Z part of a spatial reference; putref_SpatialReference as for XY,
// with the Z precision.
struct IGPZDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{61F57F76-AB2E-4EFC-9D2D-BEB6D13E1C54}");
    virtual HRESULT SetZOriginAndScale(double zOrigin, double scale) = 0;
    virtual HRESULT GetZOriginAndScale(double* zOrigin, double* scale) = 0;
    virtual HRESULT GetZDomain(double* zMin, double* zMax) = 0;
    virtual HRESULT SetZDomain(double zMin, double zMax) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;

protected:
    ~IGPZDomain() = default;
};

// The M part of a spatial reference, as IGPZDomain for the M part.
struct IGPMDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{3BD599E0-7AA7-411D-BA16-270709460F93}");
    virtual HRESULT SetMOriginAndScale(double mOrigin, double scale) = 0;
    virtual HRESULT GetMOriginAndScale(double* mOrigin, double* scale) = 0;
    virtual HRESULT GetMDomain(double* mMin, double* mMax) = 0;
    virtual HRESULT SetMDomain(double mMin, double mMax) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;

protected:
    ~IGPMDomain() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPCoordinateSystemType, "{5D426ABE-7358-4066-ADE0-532A80FE833B}")
VELTRAXIS_MARKER_INTERFACE(IGPSpatialReferenceType, "{09E0ACF5-0DB8-4744-9B9F-6FC383426F71}")
VELTRAXIS_MARKER_INTERFACE(IGPXYDomainType, "{5F55C51B-BB3B-44B9-AFC6-73D012458D4B}")
VELTRAXIS_MARKER_INTERFACE(IGPZDomainType, "{280C60E8-2190-4811-AAA5-6C929EA416E2}")
VELTRAXIS_MARKER_INTERFACE(IGPMDomainType, "{A42A2997-F8B2-4EA1-83AA-DFAB257961EC}")
