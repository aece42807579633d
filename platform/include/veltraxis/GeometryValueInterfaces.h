// The faces of the point, line, polygon, envelope, extent and cell size
// values, and the markers of their data types.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "veltraxis/ValueInterfaces.h"

struct IEnvelope;
struct IRaster;

// One coordinate pair.
struct IGPPoint : IUnknown {
    static constexpr IID iid = MakeGuid("{A3CD267B-86A1-4ED6-A8DD-5AE09B84F00E}");
    virtual HRESULT get_X(double* x) = 0;
    virtual HRESULT put_X(double x) = 0;
    virtual HRESULT get_Y(double* y) = 0;
    virtual HRESULT put_Y(double y) = 0;
    virtual HRESULT PutCoords(double x, double y) = 0;

protected:
    ~IGPPoint() = default;
};

// An ordered list of point values. GetPoint hands out the held point value
// itself; an index outside 0 to count - 1 gives E_INVALIDARG.
#define VELTRAXIS_POINT_LIST_INTERFACE(Name, text)                                                 \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
        virtual HRESULT get_PointCount(LONG* count) = 0;                                           \
        virtual HRESULT GetPoint(LONG index, IGPPoint** point) = 0;                                \
        virtual HRESULT AddPoint(IGPPoint* point) = 0;                                             \
        virtual HRESULT QueryPointCoords(LONG index, double* x, double* y) = 0;                    \
        virtual HRESULT AddPointCoords(double x, double y) = 0;                                    \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };

VELTRAXIS_POINT_LIST_INTERFACE(IGPLine, "{16880BE0-EC1E-46BD-9F87-82D1FCBD6009}")
VELTRAXIS_POINT_LIST_INTERFACE(IGPPolygon, "{3F78D6D8-0B9A-4677-AE55-84FF0519549D}")

#undef VELTRAXIS_POINT_LIST_INTERFACE

// A rectangle held as an envelope object of the geometry library.
struct IGPEnvelope : IUnknown {
    static constexpr IID iid = MakeGuid("{3A1F9B59-74E8-41C2-BAE6-58CFB635F061}");
    virtual HRESULT get_XMin(double* value) = 0;
    virtual HRESULT put_XMin(double value) = 0;
    virtual HRESULT get_YMin(double* value) = 0;
    virtual HRESULT put_YMin(double value) = 0;
    virtual HRESULT get_XMax(double* value) = 0;
    virtual HRESULT put_XMax(double value) = 0;
    virtual HRESULT get_YMax(double* value) = 0;
    virtual HRESULT put_YMax(double value) = 0;
    // The held envelope object itself (not a copy).
    virtual HRESULT get_Envelope(IEnvelope** envelope) = 0;
    virtual HRESULT putref_Envelope(IEnvelope* envelope) = 0;
    virtual HRESULT PutCoords(double xMin, double yMin, double xMax, double yMax) = 0;

protected:
    ~IGPEnvelope() = default;
};

// The extent kinds.
using kavoGPExtentEnum = LONG;
inline constexpr kavoGPExtentEnum kavoGPExtentDefault = 0; // "DEFAULT"
inline constexpr kavoGPExtentEnum kavoGPExtentMaxOf = 1;   // "MAXOF"
inline constexpr kavoGPExtentEnum kavoGPExtentMinOf = 2;   // "MINOF"
inline constexpr kavoGPExtentEnum kavoGPExtentValue = 3;   // "VALUE": an explicit envelope

// An extent: a kind, and for kind 3 an envelope. SetExtent's value is an
// envelope, an envelope value or a geodataset; snap, when it holds an
// object, the raster dataset whose cell grid the envelope is snapped to.
struct IGPExtent : IUnknown {
    static constexpr IID iid = MakeGuid("{AC621F7A-3033-4321-B1E3-C86A8E3E026F}");
    virtual HRESULT SetExtent(kavoGPExtentEnum kind, VARIANT* value, VARIANT* snap) = 0;
    virtual HRESULT GetExtent(kavoGPExtentEnum* kind, IEnvelope** envelope) = 0;

protected:
    ~IGPExtent() = default;
};

// A cell size along X and along Y.
struct IGPCellSizeXY : IUnknown {
    static constexpr IID iid = MakeGuid("{A177E2EC-B7E2-45F6-ACC1-558C91049417}");
    virtual HRESULT get_X(double* x) = 0;
    virtual HRESULT put_X(double x) = 0;
    virtual HRESULT get_Y(double* y) = 0;
    virtual HRESULT put_Y(double y) = 0;

protected:
    ~IGPCellSizeXY() = default;
};

// The raster the sizes were last read from, or null.
struct IGPCellSizeXY2 : IUnknown {
    static constexpr IID iid = MakeGuid("{61432B1C-2B0C-4077-B7C9-2A3B6A4310B1}");
    virtual HRESULT get_Raster(IRaster** raster) = 0;

protected:
    ~IGPCellSizeXY2() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPPointType, "{0850E866-D5D4-403C-8DBD-21B5A640E96D}")
VELTRAXIS_MARKER_INTERFACE(IGPLineType, "{AC34D3CB-0338-4D16-A1DA-F34887D83466}")
VELTRAXIS_MARKER_INTERFACE(IGPPolygonType, "{82FD09A1-6352-4E65-8F19-33DB67043CD3}")
VELTRAXIS_MARKER_INTERFACE(IGPEnvelopeType, "{FAF326B9-859C-4E21-9005-4A0018974E94}")
VELTRAXIS_MARKER_INTERFACE(IGPExtentType, "{30B15674-DF53-43CF-B2E4-1419E13CB31B}")
VELTRAXIS_MARKER_INTERFACE(IGPCellSizeXYType, "{656C078A-CA46-4A19-A6E8-015D25E84A12}")
