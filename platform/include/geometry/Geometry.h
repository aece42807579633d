// The geometry library's shapes as far as spatial references are concerned:
// a shape's spatial reference, and the envelope's coordinates.
#pragma once

#include "com/unknown.h"

struct ISpatialReference;

inline constexpr CLSID CLSID_Envelope = MakeGuid("{30707212-52D5-11D0-A8F2-00608C85EDE5}");

struct IGeometry : IUnknown {
    static constexpr IID iid = MakeGuid("{1B07790D-38C5-11D0-92D2-00805F7C28B0}");
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0;

protected:
    ~IGeometry() = default;
};

// An axis-aligned rectangle.
struct IEnvelope : IUnknown {
    static constexpr IID iid = MakeGuid("{1B077914-38C5-11D0-92D2-00805F7C28B0}");
    virtual HRESULT SetEmpty() = 0;
    virtual HRESULT PutCoords(double xMin, double yMin, double xMax, double yMax) = 0;
    virtual HRESULT QueryCoords(double* xMin, double* yMin, double* xMax, double* yMax) = 0;

protected:
    ~IEnvelope() = default;
};

// A point.
struct IPnt : IUnknown {
    static constexpr IID iid = MakeGuid("{55614793-3490-11D3-A627-0008C7D3AF56}");
    virtual HRESULT get_X(double* x) = 0;
    virtual HRESULT put_X(double x) = 0;
    virtual HRESULT get_Y(double* y) = 0;
    virtual HRESULT put_Y(double y) = 0;

protected:
    ~IPnt() = default;
};
