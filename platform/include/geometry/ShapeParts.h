// Inside the geometry stand-in: what the shape classes share. Their
// coordinates as Boost.Geometry models, the spatial reference they hold
// with its persisted forms, and their projection through PROJ.
#pragma once

#include "com/com_ptr.h"
#include "com/stream.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/IXMLSerialize.h"

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <span>
#include <vector>

namespace platform::geometry {

using Vertex = boost::geometry::model::d2::point_xy<double>;
using Box = boost::geometry::model::box<Vertex>;
using Path = boost::geometry::model::linestring<Vertex>;
// One open ring, counter-clockwise; the shapes' rings are corrected into
// this orientation before they are measured.
using Ring = boost::geometry::model::polygon<Vertex, false, false>;

// Another shape's coordinates, read through its interfaces: a point, an
// envelope (as its four corners' box) or the vertices of a polyline or a
// polygon. E_INVALIDARG for an object that is none of these or is empty.
// The Z values and measures of a shape's vertices: for each axis the shape
// is aware of, one value a vertex (NaN where unset); none otherwise.
struct VertexMeasures {
    bool hasZ = false;
    bool hasM = false;
    std::vector<double> zs;
    std::vector<double> ms;

    // Whether both carry the same axes and, on those, the same values (NaN
    // matching NaN).
    bool SameAs(const VertexMeasures& other) const;
};

struct ShapeCoordinates {
    kavoGeometryType type = kavoGeometryNull;
    std::vector<Vertex> vertices; // one for a point, two corners for an envelope
    VertexMeasures measures;      // none for an envelope
};
HRESULT ReadShape(IGeometry* shape, ShapeCoordinates& coordinates);
// A shape's awareness and Z and M values alone, read the same way (an empty
// shape gives its awareness with no values).
HRESULT ReadMeasures(IGeometry* shape, std::size_t vertexCount, VertexMeasures& measures);

// A new shape of the type (point, multipoint, polyline, polygon or multipatch) holding
// the vertices, its parts beginning at the given vertex indexes after the
// first part (ascending, each inside the vertices), in the spatial
// reference given (held, not copied). For a point, one vertex or none.
HRESULT MakeShape(kavoGeometryType type, std::vector<Vertex> vertices, std::vector<LONG> partBreaks,
                  ISpatialReference* spatialReference, IGeometry** shape);
// A new envelope of the box, in the spatial reference given (held, not
// copied); an empty one for a box whose corners are NaN.
HRESULT MakeEnvelope(const Box& box, ISpatialReference* spatialReference, IEnvelope** envelope);
// The same in a definition its maker keeps and never changes: the envelope
// reads it as it is and hands out a copy of it, its own from then on, the
// first time it is asked for its spatial reference. A caller that wants
// only the box and a copy of the definition takes them through
// SharedEnvelopeParts without making that copy.
HRESULT MakeEnvelopeSharing(const Box& box, ISpatialReference* definition, IEnvelope** envelope);
// The box (NaN corners while empty) and definition of an envelope made by
// MakeEnvelopeSharing that has not handed its spatial reference out; false
// for any other envelope.
bool SharedEnvelopeParts(IEnvelope* envelope, Box& box, ComPtr<ISpatialReference>& definition);
// The same with Z values and measures, one per vertex for each axis given.
HRESULT MakeShape(kavoGeometryType type, std::vector<Vertex> vertices, std::vector<LONG> partBreaks,
                  VertexMeasures measures, ISpatialReference* spatialReference, IGeometry** shape);

// A shape of the type (any of the six kinds) as ISO WKB, little-endian,
// with Z and M when the measures carry them. E_INVALIDARG for another type.
HRESULT WkbOfShape(kavoGeometryType type, const std::vector<Vertex>& vertices, const std::vector<LONG>& breaks,
                   const VertexMeasures& measures, std::vector<BYTE>& wkb);
// WKB read as a shape of the type: its vertices, part breaks and Z and M
// values, and how many bytes it took. E_INVALIDARG for bytes that are no
// WKB and for a geometry of another kind (an envelope takes any geometry's
// bounds). Curves come back as straight segments.
HRESULT ShapeOfWkb(kavoGeometryType type, const BYTE* bytes, std::size_t size, std::size_t& read,
                   std::vector<Vertex>& vertices, std::vector<LONG>& breaks, VertexMeasures& measures);

// The shape kind that holds a geometry of the flat WKB type (curves as
// straight segments); kavoGeometryNull for none, such as a collection.
kavoGeometryType ShapeKindOfWkb(int flatType) noexcept;
// The most vertices one shape holds.
inline constexpr LONG kMaxShapeVertices = 1 << 24;

// Whether the bytes are exactly the ISO WKB a shape made of them exports,
// so that they can stand for that shape: little-endian, finite
// coordinates, nothing after the geometry, and a point, a line string of at
// most the most vertices a shape holds, or a polygon of closed rings of
// which every one after the first turns against the first. kind is the
// shape's kind. Other bytes may still make a shape; they are only not
// known to be its form.
bool IsShapeFormWkb(const BYTE* bytes, std::size_t size, kavoGeometryType& kind) noexcept;
// A new shape of bytes IsShapeFormWkb takes, its vertices read straight
// from them, in the spatial reference given (held); S_FALSE, no shape, for
// other bytes and for an empty line (whose kind comes from where it is
// read).
HRESULT MakeShapeOfFormWkb(const BYTE* bytes, std::size_t size, ISpatialReference* spatialReference,
                           IGeometry** shape);
// A new shape of the kind the WKB holds (a point, multipoint, polyline,
// polygon or multipatch; curves as straight segments) in the spatial
// reference given (held). E_INVALIDARG for bytes that are no WKB or a
// geometry none of the kinds holds, such as a mixed collection.
HRESULT MakeShapeOfWkb(const BYTE* bytes, std::size_t size, ISpatialReference* spatialReference, IGeometry** shape);

// Whether the container's area (a box or a ring) covers the shape.
bool Covers(const Ring& container, const ShapeCoordinates& shape);
Ring RingOfBox(const Box& box);

// Spatial references of shapes: the same when both are null or they are
// equal as IClone compares them.
bool SameSpatialReference(ISpatialReference* a, ISpatialReference* b);

// The stream form of a shape's spatial reference: the object form, read
// back accepting only the spatial reference classes.
HRESULT SaveSpatialReference(IStream* stream, ISpatialReference* spatialReference);
HRESULT LoadSpatialReference(IStream* stream, ComPtr<ISpatialReference>& spatialReference);
// Its XML form: the child "SpatialReference" when there is one; reading
// accepts only a child typed as one of the spatial reference classes, and
// gives null when the child is absent.
HRESULT WriteSpatialReference(IXMLSerializeData* data, ISpatialReference* spatialReference);
HRESULT ReadSpatialReference(IXMLSerializeData* data, ComPtr<ISpatialReference>& spatialReference);

// XML numbers of the shapes: S_FALSE when the child is absent.
HRESULT AddDouble(IXMLSerializeData* data, const wchar_t* name, double value);
HRESULT ReadDouble(IXMLSerializeData* data, const wchar_t* name, double& value);
HRESULT SetShapeXmlType(IXMLSerializeData* data, const wchar_t* typeName);

// Projection of coordinates from one spatial reference into another, x
// east and y north on both sides. Points move one by one; bounds move with
// proj_trans_bounds, which follows the edges, so that the result covers the
// projected rectangle. Nothing changes on failure.
HRESULT ProjectVertices(ISpatialReference* from, ISpatialReference* to, std::span<Vertex> vertices);
HRESULT ProjectBounds(ISpatialReference* from, ISpatialReference* to, Box& bounds);

// Out-arguments of the shapes.
HRESULT HandOutFlag(bool value, VARIANT_BOOL* out);
HRESULT HandOutDouble(double value, double* out);

} // namespace platform::geometry
