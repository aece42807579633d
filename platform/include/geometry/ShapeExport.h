// The geometry library's exported shape of a polyline or polygon, and the
// plain coordinate records that go with it.
//
// Shape layout, little-endian: the 32-bit part count P, the 32-bit point
// count N, P 32-bit indexes of each part's first point (the first is 0,
// each at most N and none below the one before), then N points as two
// 64-bit doubles, x then y. A polyline's parts are its paths, a polygon's
// its rings (the first the outer one, closed implicitly).
#pragma once

#include "com/unknown.h"

struct WKSPoint {
    double X;
    double Y;
};

struct WKSEnvelope {
    double XMin;
    double YMin;
    double XMax;
    double YMax;

    // The shorter of the envelope's width and height.
    double MinDimension() const noexcept
    {
        const double width = XMax - XMin;
        const double height = YMax - YMin;
        return width < height ? width : height;
    }
};

// The export flags the shapes accept.
inline constexpr LONG kShapeExportFlags = 117;

struct IShapeExport : IUnknown {
    static constexpr IID iid = MakeGuid("{26629270-93DC-41EB-BC9E-F6E4E3B9D2DA}");
    // The bytes the shape takes; E_INVALIDARG for other flags than 117.
    virtual HRESULT get_ExportSize(LONG flags, LONG* size) = 0;
    // Writes the shape into the buffer of size bytes; E_INVALIDARG when the
    // flags are others or the buffer is too small.
    virtual HRESULT ExportShape(LONG flags, LONG size, BYTE* buffer) = 0;

protected:
    ~IShapeExport() = default;
};
