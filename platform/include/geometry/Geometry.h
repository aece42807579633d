// The geometry library's shapes: points, polylines, polygons and envelopes,
// each with its spatial reference, its emptiness and its bounds, and a
// projection into another spatial reference. The shapes are planar: lengths
// and areas are in the units of their coordinates. Slot 3 is the first
// operation after IUnknown's three.
#pragma once

#include "com/unknown.h"

struct IEnvelope;
struct IPnt;
struct ISpatialReference;

inline constexpr CLSID CLSID_Envelope = MakeGuid("{30707212-52D5-11D0-A8F2-00608C85EDE5}");
inline constexpr CLSID CLSID_Point = MakeGuid("{00A5CB41-52DA-11D0-A8F2-00608C85EDE5}");
inline constexpr CLSID CLSID_Polyline = MakeGuid("{30707210-52D5-11D0-A8F2-00608C85EDE5}");
inline constexpr CLSID CLSID_Polygon = MakeGuid("{00A5CB42-52DA-11D0-A8F2-00608C85EDE5}");
inline constexpr CLSID CLSID_Multipoint = MakeGuid("{00A5CB40-52DA-11D0-A8F2-00608C85EDE5}");
// A multipatch: surface patches, one ring of vertices (with their Z) each.
inline constexpr CLSID CLSID_MultiPatch = MakeGuid("{F3C041C6-AE4D-11D2-9C93-00C04FB17838}");

// The kinds of shapes, as get_GeometryType answers them and feature classes
// name their shapes.
enum kavoGeometryType : LONG {
    kavoGeometryNull = 0,
    kavoGeometryPoint = 1,
    kavoGeometryMultipoint = 2,
    kavoGeometryPolyline = 3,
    kavoGeometryPolygon = 4,
    kavoGeometryEnvelope = 5,
    kavoGeometryMultiPatch = 9,
    kavoGeometryAny = 10,
};

// What every shape answers. A new shape is empty and has no spatial
// reference.
struct IGeometry : IUnknown {
    static constexpr IID iid = MakeGuid("{1B07790D-38C5-11D0-92D2-00805F7C28B0}");
    virtual HRESULT get_GeometryType(kavoGeometryType* type) = 0; // 3
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0; // 4
    // Holds the object given (no copy); null leaves the shape without one.
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0; // 5
    virtual HRESULT get_IsEmpty(VARIANT_BOOL* empty) = 0; // 6
    virtual HRESULT SetEmpty() = 0; // 7
    // A new envelope of the shape's bounds, with its spatial reference; an
    // empty envelope for an empty shape.
    virtual HRESULT get_Envelope(IEnvelope** envelope) = 0; // 8
    // Moves the coordinates into the target spatial reference, which the
    // shape then holds. Both references must be geodetic: E_FAIL when the
    // shape has none, GEOMETRY_E_NO_TRANSFORMATION when PROJ finds no
    // operation between them; an empty shape only takes the target. The
    // shape is unchanged on failure.
    virtual HRESULT Project(ISpatialReference* target) = 0; // 9

protected:
    ~IGeometry() = default;
};

// An axis-aligned rectangle. An empty envelope's coordinates are NaN; any
// coordinate setter makes it non-empty (the others keep their values).
// Coordinates are stored as given: a minimum above its maximum stays so.
struct IEnvelope : IGeometry {
    static constexpr IID iid = MakeGuid("{1B077914-38C5-11D0-92D2-00805F7C28B0}");
    virtual HRESULT get_XMin(double* value) = 0; // 10
    virtual HRESULT put_XMin(double value) = 0;
    virtual HRESULT get_YMin(double* value) = 0;
    virtual HRESULT put_YMin(double value) = 0;
    virtual HRESULT get_XMax(double* value) = 0;
    virtual HRESULT put_XMax(double value) = 0;
    virtual HRESULT get_YMax(double* value) = 0;
    virtual HRESULT put_YMax(double value) = 0;
    virtual HRESULT PutCoords(double xMin, double yMin, double xMax, double yMax) = 0;
    virtual HRESULT QueryCoords(double* xMin, double* yMin, double* xMax, double* yMax) = 0;
    // The extents along X and Y (0 for an empty envelope).
    virtual HRESULT get_Width(double* width) = 0;
    virtual HRESULT get_Height(double* height) = 0;
    // Grows the envelope to cover the other one too; an empty other leaves
    // it as it is, an empty envelope takes the other's coordinates.
    virtual HRESULT Union(IEnvelope* other) = 0;
    // Widens each side about the centre: as a ratio the width and the height
    // are multiplied by dx and dy, else dx and dy are added on each side.
    // An empty envelope stays empty.
    virtual HRESULT Expand(double dx, double dy, VARIANT_BOOL asRatio) = 0;

protected:
    ~IEnvelope() = default;
};

// A point. The getters of an empty point give NaN; a setter makes it
// non-empty.
struct IPnt : IGeometry {
    static constexpr IID iid = MakeGuid("{55614793-3490-11D3-A627-0008C7D3AF56}");
    virtual HRESULT get_X(double* x) = 0; // 10
    virtual HRESULT put_X(double x) = 0;
    virtual HRESULT get_Y(double* y) = 0;
    virtual HRESULT put_Y(double y) = 0;
    virtual HRESULT PutCoords(double x, double y) = 0;

protected:
    ~IPnt() = default;
};

// The point under the face its callers know it by; the same operations.
struct IPoint : IPnt {
    static constexpr IID iid = MakeGuid("{1B077915-38C5-11D0-92D2-00805F7C28B0}");

protected:
    ~IPoint() = default;
};

// The vertices of a multipoint, a polyline (its paths one after the other)
// or a polygon (its rings, each closed implicitly: its last vertex joins its
// first). Indexes run from 0 to count - 1; outside, E_INVALIDARG.
struct IPointCollection : IUnknown {
    static constexpr IID iid = MakeGuid("{DE08A214-4FC2-11D1-834E-0000F8775BE9}");
    virtual HRESULT get_PointCount(LONG* count) = 0;
    // A new point holding the vertex's coordinates.
    virtual HRESULT get_Point(LONG index, IPnt** point) = 0;
    // Appends the point's coordinates (an empty point: E_INVALIDARG).
    virtual HRESULT AddPoint(IPnt* point) = 0;
    virtual HRESULT AddPointCoords(double x, double y) = 0;
    virtual HRESULT QueryPointCoords(LONG index, double* x, double* y) = 0;

protected:
    ~IPointCollection() = default;
};

// Whether a shape's vertices carry Z values (IZAware) or measures
// (IMAware). A vertex whose Z or M was never given holds NaN; turning
// awareness off keeps the values but leaves them out of the shape's
// persisted forms, its comparisons and its exported geometry.
struct IZAware : IUnknown {
    static constexpr IID iid = MakeGuid("{C899C074-85F1-43D8-AEB8-78DDEC9D7D1E}");
    virtual HRESULT get_ZAware(VARIANT_BOOL* aware) = 0;
    virtual HRESULT put_ZAware(VARIANT_BOOL aware) = 0;

protected:
    ~IZAware() = default;
};

struct IMAware : IUnknown {
    static constexpr IID iid = MakeGuid("{30C0DE91-BD3F-4FDF-8995-755AB597FD90}");
    virtual HRESULT get_MAware(VARIANT_BOOL* aware) = 0;
    virtual HRESULT put_MAware(VARIANT_BOOL aware) = 0;

protected:
    ~IMAware() = default;
};

// A point's Z and M; NaN while the point is empty or the value unset.
// Setting either on an empty point is E_FAIL.
struct IPointZM : IUnknown {
    static constexpr IID iid = MakeGuid("{B68B4325-09D9-4CFB-BCC0-4D7CD1AFDA23}");
    virtual HRESULT get_Z(double* z) = 0;
    virtual HRESULT put_Z(double z) = 0;
    virtual HRESULT get_M(double* m) = 0;
    virtual HRESULT put_M(double m) = 0;

protected:
    ~IPointZM() = default;
};

// The vertices of a multipoint, polyline or polygon with their Z and M.
struct IPointCollectionZM : IUnknown {
    static constexpr IID iid = MakeGuid("{8F0B60A4-9448-4D94-B03D-C11E5517988E}");
    virtual HRESULT AddPointCoordsZM(double x, double y, double z, double m) = 0;
    // E_INVALIDARG outside the vertices.
    virtual HRESULT QueryPointCoordsZM(LONG index, double* x, double* y, double* z, double* m) = 0;

protected:
    ~IPointCollectionZM() = default;
};

// The parts of a shape: a polyline's paths, a polygon's rings, a
// multipoint's points. A polyline or polygon whose vertices were added
// without BeginPart has one part; an empty shape has none.
struct IGeometryCollection : IUnknown {
    static constexpr IID iid = MakeGuid("{C801565E-99CA-11D0-82F7-0000F8034032}");
    virtual HRESULT get_GeometryCount(LONG* count) = 0;
    // The index of the part's first vertex; E_INVALIDARG outside the parts.
    virtual HRESULT QueryPartStart(LONG index, LONG* start) = 0;
    // The next vertex added begins a new part (a multipoint's parts are its
    // points: nothing to do).
    virtual HRESULT BeginPart() = 0;

protected:
    ~IGeometryCollection() = default;
};

// Whether a polyline or polygon holds arcs or curves. The platform's
// segments are straight, so the answer is always false.
struct INonLinearSegments : IUnknown {
    static constexpr IID iid = MakeGuid("{B3FE6B20-4FC2-11D1-834E-0000F8775BE9}");
    virtual HRESULT get_HasNonLinearSegments(VARIANT_BOOL* nonLinear) = 0;

protected:
    ~INonLinearSegments() = default;
};

// Replaces arcs and curves by straight segments that stray from them by at
// most the angle (radians), none longer than the length (0: no limit).
// Straight segments are kept as they are.
struct IDensifyByAngle : IUnknown {
    static constexpr IID iid = MakeGuid("{F4737332-F6B7-11D3-9F6A-00C04F6BDD7F}");
    virtual HRESULT DensifyByAngle(double maxSegmentLength, double maxDeviationAngle) = 0;

protected:
    ~IDensifyByAngle() = default;
};

// The area of a polygon (its ring's orientation does not matter) or an
// envelope; 0 when empty.
struct IArea : IUnknown {
    static constexpr IID iid = MakeGuid("{5EFF0215-3C00-57CE-9A78-E0DEE546F4D5}");
    virtual HRESULT get_Area(double* area) = 0;

protected:
    ~IArea() = default;
};

// The length of a polyline, or the perimeter of a polygon or an envelope.
struct ICurve : IUnknown {
    static constexpr IID iid = MakeGuid("{A9B26473-BD11-5D31-AE0F-972EBDA94F67}");
    virtual HRESULT get_Length(double* length) = 0;

protected:
    ~ICurve() = default;
};

// Relations of two shapes. Contains: every point of the other shape lies
// inside or on the boundary of an envelope or a polygon, or on a polyline's
// paths. Disjoint: the shapes (a polygon with its inside) share no point.
// An empty shape contains nothing, is contained by nothing and is disjoint
// from everything.
struct IRelationalOperator : IUnknown {
    static constexpr IID iid = MakeGuid("{1B07790E-38C5-11D0-92D2-00805F7C28B0}");
    virtual HRESULT Contains(IGeometry* other, VARIANT_BOOL* contains) = 0;
    virtual HRESULT Disjoint(IGeometry* other, VARIANT_BOOL* disjoint) = 0;

protected:
    ~IRelationalOperator() = default;
};

// Where a polyline or polygon meets another shape, of one dimension: 1 the
// points where their paths or rings cross or touch (a new multipoint), 2
// the stretches their paths or rings share (a new polyline). A polygon
// meets through its rings; the result holds this shape's spatial reference.
// E_INVALIDARG for another dimension or a shape that is no point,
// multipoint, polyline, polygon or envelope.
inline constexpr LONG kavoIntersectPoints = 1;
inline constexpr LONG kavoIntersectLines = 2;
struct IIntersectByDimension : IUnknown {
    static constexpr IID iid = MakeGuid("{1B077911-38C5-11D0-92D2-00805F7C28B0}");
    virtual HRESULT Intersect(IGeometry* other, LONG dimension, IGeometry** result) = 0;

protected:
    ~IIntersectByDimension() = default;
};

// The nearest point of a polyline's paths or a polygon's rings (part code
// 4, the only one answered; others E_INVALIDARG) to the query point, when
// it lies within the search radius: hit true, the hit point given those
// coordinates, the distance, the part and the segment within it, and
// whether the query lies right of the segment. No hit: hit false, the
// distance 0, the part and segment -1, the hit point unchanged.
inline constexpr LONG kavoHitBoundary = 4;
struct IHitTest : IUnknown {
    static constexpr IID iid = MakeGuid("{0EB12C6E-18F6-11D1-8337-0000F8775BE9}");
    virtual HRESULT HitTest(IPoint* query, double searchRadius, LONG part, IPoint* hitPoint, double* hitDistance,
                            LONG* hitPart, LONG* hitSegment, VARIANT_BOOL* rightSide, VARIANT_BOOL* hit) = 0;

protected:
    ~IHitTest() = default;
};

// Whether the shape is well formed: finite coordinates; a polyline of at
// least two vertices, a polygon of at least three whose ring does not cross
// itself, an envelope whose minima do not exceed its maxima. An empty shape
// is not valid.
struct IGeometryValidity : IUnknown {
    static constexpr IID iid = MakeGuid("{5ACBFDAE-6275-5BA8-A22F-3BD00B92802C}");
    virtual HRESULT get_IsValid(VARIANT_BOOL* valid) = 0;

protected:
    ~IGeometryValidity() = default;
};

// PROJ knows no operation between the two spatial references.
inline constexpr HRESULT GEOMETRY_E_NO_TRANSFORMATION = MakeHresult(0x80040610u);
