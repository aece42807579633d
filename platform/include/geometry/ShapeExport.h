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

// The forms of a shape's bytes, by their flags. kShapeExportFlags is the
// shape layout above (polylines and polygons only); kWkbExportFlags is ISO
// WKB, little-endian, Z and M as the shape is aware of them (every shape:
// an envelope as the polygon of its corners, a multipatch as a polyhedral
// surface of one ring a patch); kWkbImportFlags reads WKB back.
inline constexpr LONG kShapeExportFlags = 117;
inline constexpr LONG kWkbExportFlags = 3;
inline constexpr LONG kWkbImportFlags = 0;

// The geometry byte form: every shape answers it.
struct IShapeExport : IUnknown {
    static constexpr IID iid = MakeGuid("{26629270-93DC-41EB-BC9E-F6E4E3B9D2DA}");
    // The bytes the shape takes in the form; E_INVALIDARG for flags of no
    // export form, or the shape layout of a shape other than a polyline or
    // polygon.
    virtual HRESULT get_ExportSize(LONG flags, LONG* size) = 0;
    // Writes the shape into the buffer of size bytes and gives the bytes
    // written (written may be null); E_INVALIDARG when the flags are others
    // or the buffer is too small.
    virtual HRESULT ExportShape(LONG flags, LONG size, BYTE* buffer, LONG* written) = 0;
    // Replaces the shape by the one the WKB bytes hold (the bytes read
    // given back; read may be null). E_INVALIDARG for other flags, bytes
    // that are no WKB or run past size, or a geometry of another kind; the
    // shape is unchanged then. The spatial reference is kept.
    virtual HRESULT ImportShape(LONG flags, LONG size, const BYTE* bytes, LONG* read) = 0;

protected:
    ~IShapeExport() = default;
};
