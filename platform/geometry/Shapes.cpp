// The geometry library's shapes: envelope, point, multipoint, polyline and
// polygon. Each keeps its vertices (none while empty; an envelope's two
// corners, minimum then maximum; a point's one), a polyline's or polygon's
// part breaks, and its spatial reference; Boost.Geometry measures and
// relates them, PROJ projects them.
//
// Points, multipoints, polylines and polygons may be aware of Z and M: then
// each vertex keeps its Z and its M beside x and y (NaN where unset), which
// travel with the shape; Boost.Geometry and PROJ see x and y only.
//
// Stream form: a 16-bit version (1, 2 for a polyline or polygon of several
// parts, 3 for a shape aware of Z or M), the 32-bit vertex count, x and y
// of each vertex as doubles, in versions 2 and 3 the 32-bit count of part
// breaks and the index of the first vertex of each part after the first,
// in version 3 a 16-bit set of flags (1 Z, 2 M) and for each flag set one
// double a vertex (all Z values, then all M values), then the spatial
// reference in the object form (null for none). XML form: the type
// "Envelope", "Point", "Multipoint", "Polyline" or "Polygon"; an envelope's
// "XMin", "YMin", "XMax", "YMax", a point's "X", "Y", the others' "X" and
// "Y" children in vertex order and a "PartStart" child for each part after
// the first; a shape aware of Z or M has "ZAware" or "MAware" true and a
// "Z" or "M" child after each vertex's "Y"; then "SpatialReference" when
// there is one.
#include "geometry/ShapeParts.h"

#include "ShapeRelations.h"

#include "com/ExactCast.h"
#include "com/PlatformObject.h"
#include "com/activation.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/BString.h"
#include "oxbase/PersistentObject.h"
#include "geometry/ShapeExport.h"
#include "oxbase/StreamHelpers.h"

#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/envelope.hpp>
#include <boost/geometry/algorithms/is_valid.hpp>
#include <boost/geometry/algorithms/length.hpp>
#include <boost/geometry/algorithms/perimeter.hpp>

#include <boost/container/static_vector.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
#include <tuple>
#include <utility>

namespace platform::geometry {
namespace {

namespace bg = boost::geometry;

// Load and Save test version >= kPartsVersion for the break section, so these numbers must stay in
// this order: a version 3 shape has its break count in the stream even when that count is 0.
constexpr SHORT kShapeVersion = 1;
constexpr SHORT kPartsVersion = 2;
constexpr SHORT kMeasuresVersion = 3;
// Bits of one set, so a shape aware of both writes 3. LoadMeasures refuses a set with a bit
// outside these two, since it could not tell how many values follow.
constexpr SHORT kZFlag = 1;
constexpr SHORT kMFlag = 2;
constexpr wchar_t kZAwareElement[] = L"ZAware";
constexpr wchar_t kMAwareElement[] = L"MAware";
// The XML child that gives the first vertex of each part after the first.
constexpr wchar_t kPartStartElement[] = L"PartStart";
// The mark for a coordinate or measure that is unset. NaN is unequal to itself, so code must test
// for it with std::isnan and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The most vertices a stream or an XML element may give one shape.
constexpr LONG kMaxVertices = kMaxShapeVertices;

// A number's bytes, least significant first.
template <class Number>
void WriteLittleEndian(Number number, BYTE* out)
{
    // The number is copied to the front of a zeroed 64-bit integer, which on a little-endian host
    // is its low end. A 32-bit 5 thus leaves as the bytes 5, 0, 0, 0. The number may have at most
    // 8 bytes.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof(number));
    for (std::size_t i = 0; i < sizeof(number); ++i)
        out[i] = static_cast<BYTE>(bits >> (8 * i));
}

// Both NaN and the infinities fail, so a vertex with one coordinate still unset is not finite.
bool Finite(const Vertex& v) { return std::isfinite(v.x()) && std::isfinite(v.y()); }

// The form of std::equal with both ends also compares the lengths, so a shape that is a mere
// beginning of the other is not equal to it. Coordinates are compared exactly, without a
// tolerance, and a NaN coordinate equals nothing.
bool SameVertices(std::span<const Vertex> a, std::span<const Vertex> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Vertex& p, const Vertex& q) { return p.x() == q.x() && p.y() == q.y(); });
}

// Works on a copy, so the shape's own vertices keep the order and the open end they were given.
// bg::correct then gives the ring the direction and closure its type declares, which Boost's area
// and validity algorithms presuppose.
Ring RingOf(const std::vector<Vertex>& vertices)
{
    Ring ring;
    ring.outer().assign(vertices.begin(), vertices.end());
    bg::correct(ring);
    return ring;
}

// Declared this early so that VertexStore can be specialised for them. Shape<Derived> picks its
// store while Derived is still an incomplete type, so the choice cannot be a member of Derived.
class Envelope;
class Point;

// How a kind keeps its vertices: an envelope's two corners and a point's
// one are held in the shape itself, without an allocation of their own;
// the other kinds keep theirs in a vector.
template <class Derived>
struct VertexStore {
    using type = std::vector<Vertex>;
};
// The capacities here are also the limits Fill checks before it assigns: two vertices for an
// envelope, one for a point.
template <>
struct VertexStore<Envelope> {
    using type = boost::container::static_vector<Vertex, 2>;
};
template <>
struct VertexStore<Point> {
    using type = boost::container::static_vector<Vertex, 1>;
};

// The frame of the four shapes. Derived states its kind, its XML type and
// its persisted vertex count rule, and adds its own faces.
template <class Derived, const CLSID& Clsid, class Face, class... Faces>
class Shape
    : public PersistentObject<PlatformObject<Face, AnswerAs<IGeometry, Face>, Faces..., IShapeExport, IGeometryValidity, IClone,
                                             IPersistStream, AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
                              FixedClass<Clsid>, DirtyAnswer::Never> {
public:
    // IGeometry
    HRESULT get_GeometryType(kavoGeometryType* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = Derived::kType;
        return S_OK;
    }
    // The caller may change the reference it receives, so a shared definition is first replaced by
    // the shape's own copy. If that copy fails, the caller gets the error and a null reference,
    // and the shape goes on sharing.
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        RETURN_IF_FAILED(OwnReference());
        return spatialReference_.copy_to(spatialReference);
    }
    // Holds the very object given, not a copy, and ends any sharing. The coordinates stay as they
    // are; Project is the method that converts them. Null takes the reference away.
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override
    {
        HoldReference(ComPtr<ISpatialReference>(spatialReference));
        return S_OK;
    }
    // Emptiness is about having vertices, not about their values: a point whose x and y are both
    // NaN is not empty.
    HRESULT get_IsEmpty(VARIANT_BOOL* empty) override { return HandOutFlag(vertices_.empty(), empty); }
    // The spatial reference and the Z and M awareness stay. A part begun but not yet given a
    // vertex is forgotten with the rest, so the next vertex added starts the first part.
    HRESULT SetEmpty() override
    {
        vertices_.clear();
        zs_.clear();
        ms_.clear();
        breaks_.clear();
        pendingBreak_ = false;
        return S_OK;
    }
    HRESULT get_Envelope(IEnvelope** envelope) override;
    HRESULT Project(ISpatialReference* target) override
    {
        RETURN_HR_IF_NULL(E_POINTER, target);
        // With no vertices, or with a target equal to the present reference, there is nothing to
        // convert and the shape just takes the target.
        if (!vertices_.empty() && !SameSpatialReference(spatialReference_.get(), target)) {
            // Coordinates without a reference of their own have no known meaning to convert from,
            // so a shape with vertices and no reference fails here.
            RETURN_HR_IF_NULL(E_FAIL, spatialReference_);
            RETURN_IF_FAILED(kavo::Boundary([&] { return Self().ProjectVertices(target); }));
        }
        // Comes after the conversion has succeeded, so that a failure does not leave old
        // coordinates labelled with the new reference. The shape holds the target itself, not a
        // copy.
        HoldReference(ComPtr<ISpatialReference>(target));
        return S_OK;
    }

    // IGeometryValidity
    HRESULT get_IsValid(VARIANT_BOOL* valid) override
    {
        RETURN_IF_NULL_OUT(valid);
        *valid = VARIANT_FALSE;
        return kavo::Boundary([&] {
            // The order of the tests matters: WellFormed may index the vertices without checking
            // (an envelope reads both corners), so emptiness is ruled out first, and non-finite
            // numbers are kept away from Boost.
            const bool finite = std::all_of(vertices_.begin(), vertices_.end(), Finite);
            return HandOutFlag(!vertices_.empty() && finite && Self().WellFormed(), valid);
        });
    }

    // IShapeExport: every shape's WKB; the shape layout where the kind has
    // one.
    HRESULT get_ExportSize(LONG flags, LONG* size) override
    {
        RETURN_IF_NULL_OUT(size);
        *size = 0;
        if (flags == kShapeExportFlags) {
            // Polylines and polygons have LayoutBytes, through SegmentShape. The other kinds
            // compile without this branch and answer E_INVALIDARG, a multipatch included, although
            // it has parts.
            if constexpr (requires(const Derived& d) { d.LayoutBytes(); }) {
                *size = Self().LayoutBytes();
                return S_OK;
            }
            return E_INVALIDARG;
        }
        RETURN_HR_IF(E_INVALIDARG, flags != kWkbExportFlags);
        // The size is found by building the whole WKB and measuring it, so a caller that asks for
        // the size and then exports has the bytes built twice.
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<BYTE> wkb;
            RETURN_IF_FAILED(WkbOfShape(Derived::kType, VertexList(), breaks_, Measures(), wkb));
            // The size goes out as a LONG, so a larger result is refused here instead of wrapping
            // to a negative number.
            RETURN_HR_IF(E_OUTOFMEMORY, wkb.size() > static_cast<std::size_t>(std::numeric_limits<LONG>::max()));
            *size = static_cast<LONG>(wkb.size());
            return S_OK;
        });
    }
    HRESULT ExportShape(LONG flags, LONG size, BYTE* buffer, LONG* written) override
    {
        // written is optional. It is cleared before the checks, so a caller that passes it reads 0
        // after a failure.
        if (written)
            *written = 0;
        RETURN_HR_IF_NULL(E_POINTER, buffer);
        if (flags == kShapeExportFlags) {
            if constexpr (requires(const Derived& d) { d.LayoutBytes(); })
                return Self().ExportLayout(size, buffer, written);
            return E_INVALIDARG;
        }
        RETURN_HR_IF(E_INVALIDARG, flags != kWkbExportFlags || size < 0);
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<BYTE> wkb;
            RETURN_IF_FAILED(WkbOfShape(Derived::kType, VertexList(), breaks_, Measures(), wkb));
            // Compared before the copy, so a buffer that is too small is left untouched. A larger
            // one is accepted, and written tells how much of it was used.
            RETURN_HR_IF(E_INVALIDARG, wkb.size() > static_cast<std::size_t>(size));
            std::memcpy(buffer, wkb.data(), wkb.size());
            if (written)
                *written = static_cast<LONG>(wkb.size());
            return S_OK;
        });
    }
    // Replaces the vertices, parts and measures, and with them the awareness, but leaves the
    // spatial reference as it was. read tells how many bytes the shape took, which may be fewer
    // than size.
    HRESULT ImportShape(LONG flags, LONG size, const BYTE* bytes, LONG* read) override
    {
        if (read)
            *read = 0;
        RETURN_HR_IF_NULL(E_POINTER, bytes);
        RETURN_HR_IF(E_INVALIDARG, flags != kWkbImportFlags || size < 0);
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<Vertex> vertices;
            std::vector<LONG> breaks;
            VertexMeasures measures;
            std::size_t used = 0;
            RETURN_IF_FAILED(ShapeOfWkb(Derived::kType, bytes, static_cast<std::size_t>(size), used, vertices, breaks,
                                        measures));
            // The bytes were parsed into locals and Fill checks them before it moves any, so bytes
            // that are refused leave the shape unchanged.
            RETURN_IF_FAILED(Fill(std::move(vertices), std::move(breaks), std::move(measures)));
            if (read)
                *read = static_cast<LONG>(used);
            return S_OK;
        });
    }

    // IClone: copies and comparisons go through the other shape's
    // interfaces, so they hold for any shape of the same kind.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&]() -> HRESULT {
            // attach takes over the reference the new object is born with. The AddRef below is the
            // caller's, and made gives up its own on return, so a failed Assign destroys the
            // half-made copy and leaves *copy null.
            const auto made = ComPtr<Derived>::attach(new Derived);
            RETURN_IF_FAILED(made->Assign(this));
            *copy = static_cast<IClone*>(made.get());
            (*copy)->AddRef();
            return S_OK;
        });
    }
    // Everything is read into locals first and the members are replaced at the end, so a failed
    // read leaves the shape as it was and assigning a shape to itself works. A source of another
    // kind is refused with E_INVALIDARG.
    HRESULT Assign(IClone* source) override
    {
        auto shape = QueryAs<IGeometry>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, shape);
        kavoGeometryType type = kavoGeometryNull;
        RETURN_IF_FAILED(shape->get_GeometryType(&type));
        RETURN_HR_IF(E_INVALIDARG, type != Derived::kType);
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<Vertex> vertices;
            VertexMeasures measures;
            RETURN_IF_FAILED(VerticesOf(shape.get(), vertices, measures));
            std::vector<LONG> breaks;
            RETURN_IF_FAILED(BreaksOf(shape.get(), vertices.size(), breaks));
            ComPtr<ISpatialReference> theirs;
            // If the source is a shape of this family that still shares its maker's definition,
            // this call ends the sharing: the source swaps the definition for a copy before it
            // answers. IsEqual has the same effect on the other shape.
            RETURN_IF_FAILED(shape->get_SpatialReference(theirs.put()));
            ComPtr<ISpatialReference> copy;
            // The reference is copied too, so later changes to the source's reference do not reach
            // this shape. It is done before the first member changes, since it can fail.
            RETURN_IF_FAILED(CopyOf(theirs.get(), copy, CopyPolicy::Refuse));
            TakeVertices(std::move(vertices));
            TakeMeasures(std::move(measures));
            breaks_ = std::move(breaks);
            pendingBreak_ = false;
            HoldReference(std::move(copy));
            return S_OK;
        });
    }
    // A null object, one that is no geometry, or one of another kind is simply not equal and gives
    // S_OK. A failure while reading a shape of the same kind is returned as an error.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        auto shape = QueryAs<IGeometry>(other);
        kavoGeometryType type = kavoGeometryNull;
        if (!shape || FAILED(shape->get_GeometryType(&type)) || type != Derived::kType)
            return S_OK;
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<Vertex> vertices;
            VertexMeasures measures;
            RETURN_IF_FAILED(VerticesOf(shape.get(), vertices, measures));
            std::vector<LONG> breaks;
            RETURN_IF_FAILED(BreaksOf(shape.get(), vertices.size(), breaks));
            ComPtr<ISpatialReference> theirs;
            RETURN_IF_FAILED(shape->get_SpatialReference(theirs.put()));
            // Measures() gives just what the awareness covers, so Z values kept by a shape that is
            // not aware of Z play no part. Two shapes with the same vertices but other part breaks
            // are not equal.
            const bool same = SameVertices(vertices_, vertices) && breaks_ == breaks &&
                              Measures().SameAs(measures) &&
                              SameSpatialReference(spatialReference_.get(), theirs.get());
            return HandOutFlag(same, equal);
        });
    }
    // Asks whether both pointers lead to one object, whatever its contents; IsEqual compares
    // contents.
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = other && IsSameObject(static_cast<IClone*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            LONG count = 0;
            RETURN_IF_FAILED(ReadStreamVersion(stream, version, kMeasuresVersion, 0));
            // Version 2 exists for parts, so a kind without them refuses it. Version 3 is let
            // through, since a point may carry Z or M; its break count must then be 0.
            RETURN_HR_IF(E_FAIL, version == kPartsVersion && !Derived::kHasParts);
            // AcceptsCount bounds the count before the loop trusts it: 0 or 2 for an envelope, 0
            // or 1 for a point, 0 to kMaxVertices for the others.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || !Derived::AcceptsCount(count));
            // Nothing is reserved from the count. The vector grows as coordinates arrive, so a
            // stream that states a million vertices but holds ten fails at the eleventh without
            // memory having been claimed for the rest.
            std::vector<Vertex> vertices;
            for (LONG i = 0; i < count; ++i) {
                double x = 0;
                double y = 0;
                RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, x)) || FAILED(OxStreamRead(stream, y)));
                vertices.emplace_back(x, y);
            }
            std::vector<LONG> breaks;
            if (version >= kPartsVersion) {
                LONG breakCount = 0;
                // Breaks are distinct vertex indexes above 0, so there must be fewer of them than
                // vertices: 5 vertices allow at most 4 breaks. A count of 0 is accepted for an
                // empty shape as well.
                RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, breakCount)) || breakCount < 0 ||
                                         (breakCount != 0 && breakCount >= count) ||
                                         (breakCount != 0 && !Derived::kHasParts));
                for (LONG i = 0; i < breakCount; ++i) {
                    LONG start = 0;
                    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, start));
                    breaks.push_back(start);
                }
                RETURN_HR_IF(E_FAIL, !ValidBreaks(breaks, vertices.size()));
            }
            VertexMeasures measures;
            // The measures stand after the breaks and before the spatial reference, so this read
            // may not change places with its neighbours.
            if (version == kMeasuresVersion)
                RETURN_IF_FAILED(LoadMeasures(stream, vertices.size(), measures));
            ComPtr<ISpatialReference> spatialReference;
            RETURN_IF_FAILED(LoadSpatialReference(stream, spatialReference));
            TakeVertices(std::move(vertices));
            TakeMeasures(std::move(measures));
            breaks_ = std::move(breaks);
            pendingBreak_ = false;
            HoldReference(std::move(spatialReference));
            return S_OK;
        });
    }
    // Writes what Load reads, in the same order. Measures of a dimension the shape is not aware of
    // are left out, and so is a BeginPart that no vertex has followed.
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        const SHORT flags = static_cast<SHORT>((zAware_ ? kZFlag : 0) | (mAware_ ? kMFlag : 0));
        // The lowest version that can hold the shape: two parts and no awareness give 2, one part
        // and no awareness give 1, and awareness of Z or M gives 3 however many parts there are.
        const SHORT version = flags != 0 ? kMeasuresVersion : breaks_.empty() ? kShapeVersion : kPartsVersion;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, version)) ||
                                 FAILED(OxStreamWrite(stream, static_cast<LONG>(vertices_.size()))));
        for (const Vertex& v : vertices_)
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, v.x())) || FAILED(OxStreamWrite(stream, v.y())));
        if (version >= kPartsVersion) {
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(breaks_.size())));
            for (LONG start : breaks_)
                RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, start));
        }
        if (version == kMeasuresVersion) {
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, flags));
            // ZAt gives NaN past the end of zs_, so one value goes out for each vertex even when
            // zs_ is shorter than the vertices; Load counts on that number. The M loop works the
            // same way.
            for (std::size_t i = 0; zAware_ && i < vertices_.size(); ++i)
                RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, ZAt(i)));
            for (std::size_t i = 0; mAware_ && i < vertices_.size(); ++i)
                RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, MAt(i)));
        }
        return SaveSpatialReference(stream, spatialReference_.get());
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(SetShapeXmlType(data, Derived::kXmlType));
            // Envelope and Point declare kNames and get one element for each name; the other kinds
            // write repeated "X" and "Y" children. An empty shape writes no coordinates in either
            // form, and that is how the readers recognise it.
            if constexpr (requires { Derived::kNames; }) {
                if (!vertices_.empty()) {
                    for (std::size_t i = 0; i < std::size(Derived::kNames); ++i)
                        RETURN_IF_FAILED(AddDouble(data, Derived::kNames[i], Coordinate(i)));
                    RETURN_IF_FAILED(AddVertexMeasures(data, 0));
                }
            } else {
                for (std::size_t i = 0; i < vertices_.size(); ++i) {
                    RETURN_IF_FAILED(AddDouble(data, L"X", vertices_[i].x()));
                    RETURN_IF_FAILED(AddDouble(data, L"Y", vertices_[i].y()));
                    RETURN_IF_FAILED(AddVertexMeasures(data, i));
                }
                for (LONG start : breaks_)
                    RETURN_IF_FAILED(data->AddInteger(BString(kPartStartElement).get(), start));
            }
            // These follow the vertices, yet Deserialize needs them first. It finds them by name,
            // so their place among the children does not matter. An absent element means not
            // aware.
            if (zAware_)
                RETURN_IF_FAILED(data->AddBoolean(BString(kZAwareElement).get(), VARIANT_TRUE));
            if (mAware_)
                RETURN_IF_FAILED(data->AddBoolean(BString(kMAwareElement).get(), VARIANT_TRUE));
            return WriteSpatialReference(data, spatialReference_.get());
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<Vertex> vertices;
            std::vector<LONG> breaks;
            VertexMeasures measures;
            // Must come before the coordinates: both readers look at hasZ and hasM to decide
            // whether a "Z" or "M" child is kept or passed over.
            RETURN_IF_FAILED(ReadAwareness(data, measures));
            if constexpr (requires { Derived::kNames; })
                RETURN_IF_FAILED(ReadNamedCoordinates(data, vertices, measures));
            else
                RETURN_IF_FAILED(ReadVertexChildren(data, vertices, breaks, measures));
            // The children were collected as they came, so the breaks can be checked only now that
            // the number of vertices is known.
            RETURN_HR_IF(E_FAIL, !ValidBreaks(breaks, vertices.size()) || (!Derived::kHasParts && !breaks.empty()));
            ComPtr<ISpatialReference> spatialReference;
            RETURN_IF_FAILED(ReadSpatialReference(data, spatialReference));
            TakeVertices(std::move(vertices));
            TakeMeasures(std::move(measures));
            breaks_ = std::move(breaks);
            pendingBreak_ = false;
            HoldReference(std::move(spatialReference));
            return S_OK;
        });
    }

    // A new shape's vertices and part breaks.
    HRESULT Fill(std::vector<Vertex> vertices, std::vector<LONG> breaks, VertexMeasures measures)
    {
        // The checks all come before the first move, so a refusal leaves the shape unchanged. The
        // spatial reference is not touched; MakeShape sets it afterwards.
        RETURN_HR_IF(E_INVALIDARG, vertices.size() > static_cast<std::size_t>(kMaxVertices) ||
                                       !ValidBreaks(breaks, vertices.size()) || (!Derived::kHasParts && !breaks.empty()));
        RETURN_HR_IF(E_INVALIDARG, !FitsVertices(measures, vertices.size()));
        // A store held in place cannot grow, so two vertices for a point, or three for an
        // envelope, are refused here before TakeVertices assigns them.
        RETURN_HR_IF(E_INVALIDARG, !kVectorStore && vertices.size() > vertices_.capacity());
        TakeVertices(std::move(vertices));
        TakeMeasures(std::move(measures));
        breaks_ = std::move(breaks);
        pendingBreak_ = false;
        return S_OK;
    }

protected:
    // The destructors are protected or private throughout: shapes live by their reference count,
    // and outside code can neither delete one directly nor keep one on the stack.
    ~Shape() override = default;

    // Calls through Self() are bound at compile time to Derived's own version where it has one.
    // That is how Envelope's Bounds and ProjectVertices replace the ones below although nothing
    // here is virtual.
    Derived& Self() { return static_cast<Derived&>(*this); }

    // The shape's bounds; only asked of a shape that is not empty.
    Box Bounds() const
    {
        // Part breaks do not matter for the bounds, so the vertices go in as one path. A single
        // vertex gives a box whose two corners coincide.
        Box box;
        bg::envelope(Path(vertices_.begin(), vertices_.end()), box);
        return box;
    }
    // The coordinates in vertex order: x and y of the first vertex, then of
    // the next.
    double Coordinate(std::size_t i) const { return i % 2 == 0 ? vertices_[i / 2].x() : vertices_[i / 2].y(); }

    // Converts x and y in place and leaves Z and M alone. The qualified name is needed, since the
    // unqualified one would find this method. Envelope has its own version.
    HRESULT ProjectVertices(ISpatialReference* target)
    {
        return geometry::ProjectVertices(spatialReference_.get(), target,
                                         std::span<Vertex>(vertices_.data(), vertices_.size()));
    }

    // The Z and M of a vertex; NaN where unset.
    double ZAt(std::size_t i) const { return i < zs_.size() ? zs_[i] : kNaN; }
    double MAt(std::size_t i) const { return i < ms_.size() ? ms_[i] : kNaN; }
    // The index must be below the vertex count. Values that were never given are filled with NaN
    // first: with 3 vertices and no values yet, putting 7 at index 2 leaves NaN, NaN, 7.
    void PutMeasure(std::vector<double>& values, std::size_t i, double value)
    {
        if (values.size() < vertices_.size())
            values.resize(vertices_.size(), kNaN);
        values[i] = value;
    }
    // The Z and M values the shape's awareness carries.
    VertexMeasures Measures() const
    {
        VertexMeasures measures;
        measures.hasZ = zAware_;
        measures.hasM = mAware_;
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            if (zAware_)
                measures.zs.push_back(ZAt(i));
            if (mAware_)
                measures.ms.push_back(MAt(i));
        }
        return measures;
    }
    // An envelope drops awareness and values alike, since it keeps no measures. For a dimension
    // not taken the old values are cleared, so that turning the awareness on later does not bring
    // back those of the previous contents.
    void TakeMeasures(VertexMeasures measures)
    {
        zAware_ = measures.hasZ && Derived::kKeepsMeasures;
        mAware_ = measures.hasM && Derived::kKeepsMeasures;
        zs_ = zAware_ ? std::move(measures.zs) : std::vector<double>{};
        ms_ = mAware_ ? std::move(measures.ms) : std::vector<double>{};
    }
    // One value for each vertex where the dimension is on, none where it is off: 3 vertices with Z
    // and without M need 3 and 0 values.
    static bool FitsVertices(const VertexMeasures& measures, std::size_t count)
    {
        return measures.zs.size() == (measures.hasZ ? count : 0) && measures.ms.size() == (measures.hasM ? count : 0);
    }

    using Vertices = typename VertexStore<Derived>::type;
    static constexpr bool kVectorStore = std::is_same_v<Vertices, std::vector<Vertex>>;

    // Takes vertices read or made elsewhere: a vector store takes the
    // vector itself, one held in place a copy of its few vertices.
    void TakeVertices(std::vector<Vertex>&& vertices)
    {
        if constexpr (kVectorStore)
            vertices_ = std::move(vertices);
        else
            vertices_.assign(vertices.begin(), vertices.end());
    }
    // The vertices as the byte helpers take them.
    decltype(auto) VertexList() const
    {
        // The parentheses make decltype(auto) return a reference to the member, so a large shape
        // is not copied. The other branch returns a temporary, which lasts until the end of the
        // call it is passed to.
        if constexpr (kVectorStore)
            return (vertices_);
        else
            return std::vector<Vertex>(vertices_.begin(), vertices_.end());
    }

    // Envelope keeps its minimum corner at index 0 and its maximum at 1. Its setters do not sort
    // them, so the two can be inverted; WellFormed tells.
    Vertices vertices_;
    // Each vertex's Z and M while the shape is aware of them; shorter than
    // the vertices where the last ones were never given any.
    std::vector<double> zs_;
    std::vector<double> ms_;
    // Awareness is kept apart from the values. Values may be stored while it is off; they then
    // stay out of streams, XML, WKB and comparisons until it is turned on.
    bool zAware_ = false;
    bool mAware_ = false;
    // Where the parts after the first begin (polylines and polygons); the
    // next vertex added begins a part while pendingBreak_ is set.
    std::vector<LONG> breaks_;
    bool pendingBreak_ = false;
    ComPtr<ISpatialReference> spatialReference_;
    // Whether spatialReference_ is a definition the shape's maker keeps and
    // never changes, which the shape reads as it is and copies the first
    // time it hands it out; from then on the copy is the shape's own.
    bool sharedReference_ = false;

    // Sharing is asked for explicitly and holds only with a reference that is not null. Callers
    // that pass just the reference, such as Load and Assign, thereby end an earlier sharing.
    void HoldReference(ComPtr<ISpatialReference> spatialReference, bool shared = false) noexcept
    {
        spatialReference_ = std::move(spatialReference);
        sharedReference_ = shared && spatialReference_;
    }
    // Makes a shared definition the shape's own copy before it goes out.
    HRESULT OwnReference()
    {
        if (!sharedReference_)
            return S_OK;
        ComPtr<ISpatialReference> copy;
        // Copied into a local first, so a failure leaves the shape with the shared definition.
        // HoldReference then clears the flag, and later calls return at once.
        RETURN_IF_FAILED(CopyOf(spatialReference_.get(), copy, CopyPolicy::Refuse));
        HoldReference(std::move(copy));
        return S_OK;
    }

    // The starts must rise strictly, begin above 0 and stay below the vertex count, so that no
    // part is empty. With 6 vertices, 2 and 4 pass; 0 and 3, 4 and 4, or a lone 6 fail. An empty
    // list passes with any count.
    static bool ValidBreaks(const std::vector<LONG>& breaks, std::size_t count)
    {
        LONG last = 0;
        for (LONG start : breaks) {
            if (start <= last || static_cast<std::size_t>(start) >= count)
                return false;
            last = start;
        }
        return true;
    }

private:
    // Another shape's part breaks, for a kind that keeps parts: none when it
    // has no parts face.
    static HRESULT BreaksOf(IGeometry* shape, std::size_t count, std::vector<LONG>& breaks)
    {
        breaks.clear();
        // A multipoint's collection face counts its points as parts, so the breaks are read only
        // for kinds that store them.
        if constexpr (Derived::kHasParts) {
            auto parts = QueryAs<IGeometryCollection>(shape);
            if (!parts || count == 0)
                return S_OK;
            LONG partCount = 0;
            RETURN_IF_FAILED(parts->get_GeometryCount(&partCount));
            // Starts at 1 because the first part begins at vertex 0 and is not recorded: three
            // parts give two breaks.
            for (LONG i = 1; i < partCount; ++i) {
                LONG start = 0;
                RETURN_IF_FAILED(parts->QueryPartStart(i, &start));
                breaks.push_back(start);
            }
            // The other shape may be of a foreign class, so its answers are checked like a
            // stream's.
            RETURN_HR_IF(E_INVALIDARG, !ValidBreaks(breaks, count));
        }
        return S_OK;
    }

    // Another shape's vertices as this kind keeps them.
    static HRESULT VerticesOf(IGeometry* shape, std::vector<Vertex>& vertices, VertexMeasures& measures)
    {
        VARIANT_BOOL empty = VARIANT_TRUE;
        RETURN_IF_FAILED(shape->get_IsEmpty(&empty));
        vertices.clear();
        // An empty shape has no coordinates to read but may still be aware of Z or M, so its
        // measures are asked for with a count of 0.
        if (empty != VARIANT_FALSE)
            return ReadMeasures(shape, 0, measures);
        ShapeCoordinates read;
        RETURN_IF_FAILED(ReadShape(shape, read));
        vertices = std::move(read.vertices);
        measures = std::move(read.measures);
        return S_OK;
    }

    // The stream's Z and M values of a version 3 shape.
    static HRESULT LoadMeasures(IStream* stream, std::size_t count, VertexMeasures& measures)
    {
        SHORT flags = 0;
        // A kind that keeps no measures accepts version 3 only with no flag set.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, flags)) || (flags & ~(kZFlag | kMFlag)) != 0 ||
                                 (flags != 0 && !Derived::kKeepsMeasures));
        measures.hasZ = (flags & kZFlag) != 0;
        measures.hasM = (flags & kMFlag) != 0;
        // The pairs hold pointers, so the values land in measures itself. The Z values come first
        // as one block, then the M values, as Save writes them.
        for (auto [on, values] : {std::pair{measures.hasZ, &measures.zs}, std::pair{measures.hasM, &measures.ms}}) {
            for (std::size_t i = 0; on && i < count; ++i) {
                double value = 0;
                RETURN_FAIL_IF_FAILED(OxStreamRead(stream, value));
                values->push_back(value);
            }
        }
        return S_OK;
    }

    // NaN is written too for an unset value, so that each vertex has its child and the values
    // after it stay with their own vertices.
    HRESULT AddVertexMeasures(IXMLSerializeData* data, std::size_t i) const
    {
        if (zAware_)
            RETURN_IF_FAILED(AddDouble(data, L"Z", ZAt(i)));
        if (mAware_)
            RETURN_IF_FAILED(AddDouble(data, L"M", MAt(i)));
        return S_OK;
    }

    static HRESULT ReadAwareness(IXMLSerializeData* data, VertexMeasures& measures)
    {
        for (auto [name, flag] : {std::pair{kZAwareElement, &measures.hasZ}, std::pair{kMAwareElement, &measures.hasM}}) {
            LONG index = -1;
            VARIANT_BOOL value = VARIANT_FALSE;
            // An element that is not found leaves value false, so XML without it describes a shape
            // that is not aware. An envelope ignores the element even when it is true.
            if (data->FindElement(BString(name).get(), &index) == S_OK)
                RETURN_IF_FAILED(data->ReadBoolean(index, &value));
            *flag = value != VARIANT_FALSE && Derived::kKeepsMeasures;
        }
        return S_OK;
    }

    // All of the kind's named coordinates, or none (an empty shape).
    static HRESULT ReadNamedCoordinates(IXMLSerializeData* data, std::vector<Vertex>& vertices,
                                        VertexMeasures& measures)
    {
        constexpr std::size_t count = std::size(Derived::kNames);
        double read[count] = {};
        std::size_t found = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const HRESULT hr = ReadDouble(data, Derived::kNames[i], read[i]);
            RETURN_FAIL_IF_FAILED(hr);
            // S_OK marks a coordinate that was there; another success code marks an absent one and
            // is not counted.
            found += hr == S_OK ? 1 : 0;
        }
        // Part of the names is an error: an envelope needs 4 of 4, or 0 for an empty one. With 3
        // there would be a corner nobody gave.
        RETURN_HR_IF(E_FAIL, found != 0 && found != count);
        vertices.clear();
        // The names run x, y, x, y, so each step of 2 makes one vertex: for an envelope, read[0]
        // and read[1] are the minimum corner, read[2] and read[3] the maximum.
        for (std::size_t i = 0; found != 0 && i < count; i += 2)
            vertices.emplace_back(read[i], read[i + 1]);
        for (auto [name, on, values] : {std::tuple{L"Z", measures.hasZ, &measures.zs},
                                        std::tuple{L"M", measures.hasM, &measures.ms}}) {
            double value = kNaN;
            if (on && !vertices.empty()) {
                RETURN_FAIL_IF_FAILED(ReadDouble(data, name, value));
                values->assign(vertices.size(), value);
            }
        }
        return S_OK;
    }

    // "X" and "Y" children in pairs, in document order, and the "PartStart"
    // children; other children are passed over.
    static HRESULT ReadVertexChildren(IXMLSerializeData* data, std::vector<Vertex>& vertices,
                                      std::vector<LONG>& breaks, VertexMeasures& measures)
    {
        LONG children = 0;
        RETURN_IF_FAILED(data->GetElementCount(&children));
        vertices.clear();
        breaks.clear();
        // Set between an "X" and its "Y", while x waits for its partner. A "Z" or "M" the shape is
        // aware of is refused in that state, since its vertex is not complete.
        bool haveX = false;
        double x = 0;
        for (LONG i = 0; i < children; ++i) {
            BString name;
            RETURN_IF_FAILED(data->GetElementName(i, name.put()));
            if (name.view() == kPartStartElement) {
                LONG start = 0;
                RETURN_IF_FAILED(data->ReadInteger(i, &start));
                // Bounds the list while it grows. Whether the starts fit the vertices is checked
                // by Deserialize after the last child.
                RETURN_HR_IF(E_FAIL, static_cast<LONG>(breaks.size()) >= kMaxVertices);
                breaks.push_back(start);
                continue;
            }
            const bool isZ = name.view() == L"Z";
            if (isZ || name.view() == L"M") {
                // The Z or M of the vertex just read; passed over when the
                // shape is not aware of it.
                if (!(isZ ? measures.hasZ : measures.hasM))
                    continue;
                // The value belongs to the last complete vertex, so it may not stand before the
                // first vertex or between an "X" and its "Y".
                RETURN_HR_IF(E_FAIL, haveX || vertices.empty());
                std::vector<double>& values = isZ ? measures.zs : measures.ms;
                // As many values as vertices means that this vertex already has one, so a second
                // "Z" for the same vertex is refused.
                RETURN_HR_IF(E_FAIL, values.size() >= vertices.size());
                double value = 0;
                RETURN_IF_FAILED(data->ReadDouble(i, &value));
                // Earlier vertices without a value get NaN, so the new one lands at its own
                // vertex: if the third vertex is the first to have a "Z", the list becomes NaN,
                // NaN, value.
                values.resize(vertices.size() - 1, kNaN);
                values.push_back(value);
                continue;
            }
            const bool isX = name.view() == L"X";
            if (!isX && name.view() != L"Y")
                continue;
            // Refuses both an "X" that follows an unfinished "X" and a "Y" with no "X" before it.
            RETURN_HR_IF(E_FAIL, isX == haveX); // an X must be followed by its Y
            double value = 0;
            RETURN_IF_FAILED(data->ReadDouble(i, &value));
            if (isX) {
                x = value;
            } else {
                RETURN_HR_IF(E_FAIL, static_cast<LONG>(vertices.size()) >= kMaxVertices);
                vertices.emplace_back(x, value);
            }
            haveX = isX;
        }
        // An "X" was left without its "Y" at the end of the children.
        RETURN_HR_IF(E_FAIL, haveX);
        // Fills in NaN for the last vertices that had no value, so that the list is as long as the
        // vertices.
        if (measures.hasZ)
            measures.zs.resize(vertices.size(), kNaN);
        if (measures.hasM)
            measures.ms.resize(vertices.size(), kNaN);
        return S_OK;
    }
};

// The awareness faces of the shapes that keep Z and M.
template <class Base>
class MeasuredShape : public Base {
public:
    HRESULT get_ZAware(VARIANT_BOOL* aware) override { return HandOutFlag(this->zAware_, aware); }
    // Turns the dimension on or off without touching the stored values: off and on again gives the
    // same Z values back. Vertices that never had one answer NaN. put_MAware does the same for M.
    HRESULT put_ZAware(VARIANT_BOOL aware) override
    {
        this->zAware_ = aware != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_MAware(VARIANT_BOOL* aware) override { return HandOutFlag(this->mAware_, aware); }
    HRESULT put_MAware(VARIANT_BOOL aware) override
    {
        this->mAware_ = aware != VARIANT_FALSE;
        return S_OK;
    }

protected:
    ~MeasuredShape() override = default;
};

class Envelope;
// Declared ahead because get_Envelope below has to make an envelope while the class is not yet
// defined.
HRESULT NewEnvelope(const Box& box, ISpatialReference* spatialReference, bool shared, IEnvelope** envelope);

template <class Derived, const CLSID& Clsid, class Face, class... Faces>
HRESULT Shape<Derived, Clsid, Face, Faces...>::get_Envelope(IEnvelope** envelope)
{
    CLEAR_OUT_OR_RETURN(envelope);
    return kavo::Boundary([&] {
        // The NaN corners tell the constructor to leave the new envelope empty. It still gets the
        // shape's reference, since an empty shape has one too.
        if (vertices_.empty())
            return NewEnvelope(Box(Vertex(kNaN, kNaN), Vertex(kNaN, kNaN)), spatialReference_.get(), sharedReference_,
                               envelope);
        // The reference goes in directly, not through get_SpatialReference, so a shared definition
        // stays shared and is not copied. A reference that is not shared is held by both objects,
        // and a change to it shows in both.
        return NewEnvelope(Self().Bounds(), spatialReference_.get(), sharedReference_, envelope);
    });
}

// ---------------------------------------------------------------------------
// Envelope

class Envelope final
    : public Shape<Envelope, CLSID_Envelope, IEnvelope, IArea, ICurve, IRelationalOperator> {
public:
    static constexpr kavoGeometryType kType = kavoGeometryEnvelope;
    static constexpr bool kHasParts = false;
    static constexpr bool kKeepsMeasures = false;
    static constexpr const wchar_t* kXmlType = L"Envelope";
    // In the order Coordinate, Get and Put number the values: 0 and 1 are the minimum corner's x
    // and y, 2 and 3 the maximum's. ReadNamedCoordinates pairs them the same way.
    static constexpr const wchar_t* kNames[] = {L"XMin", L"YMin", L"XMax", L"YMax"};
    static bool AcceptsCount(LONG count) { return count == 0 || count == 2; }

    Envelope() = default;
    // An envelope of the box (empty when both its x are NaN) in the
    // spatial reference given, held as the envelope's own or, when shared,
    // as a definition its maker keeps unchanged.
    Envelope(const Box& box, ISpatialReference* spatialReference, bool shared)
    {
        if (!std::isnan(box.min_corner().x()) || !std::isnan(box.max_corner().x()))
            vertices_ = {box.min_corner(), box.max_corner()};
        HoldReference(ComPtr<ISpatialReference>(spatialReference), shared);
    }

    // The box (NaN corners while empty) and, while the envelope still
    // shares it, its maker's definition; false once the envelope holds a
    // spatial reference of its own.
    bool SharedParts(Box& box, ComPtr<ISpatialReference>& definition) const
    {
        // The definition goes out uncopied, so whoever receives it must leave it unchanged, as the
        // envelope does.
        if (!sharedReference_)
            return false;
        box = vertices_.empty() ? Box(Vertex(kNaN, kNaN), Vertex(kNaN, kNaN)) : Bounds();
        definition = spatialReference_;
        return true;
    }

    HRESULT get_XMin(double* value) override { return Get(0, value); }
    HRESULT put_XMin(double value) override { return Put(0, value); }
    HRESULT get_YMin(double* value) override { return Get(1, value); }
    HRESULT put_YMin(double value) override { return Put(1, value); }
    HRESULT get_XMax(double* value) override { return Get(2, value); }
    HRESULT put_XMax(double value) override { return Put(2, value); }
    HRESULT get_YMax(double* value) override { return Get(3, value); }
    HRESULT put_YMax(double value) override { return Put(3, value); }
    // Takes the corners as given and does not sort them. With xMin above xMax the envelope has a
    // negative width and is not valid.
    HRESULT PutCoords(double xMin, double yMin, double xMax, double yMax) override
    {
        return kavo::Boundary([&] {
            vertices_ = {Vertex(xMin, yMin), Vertex(xMax, yMax)};
            return S_OK;
        });
    }
    HRESULT QueryCoords(double* xMin, double* yMin, double* xMax, double* yMax) override
    {
        // All four pointers are checked before the first is written, so the results of Get need no
        // check. An empty envelope gives four NaN and S_OK.
        RETURN_HR_IF(E_POINTER, !xMin || !yMin || !xMax || !yMax);
        Get(0, xMin);
        Get(1, yMin);
        Get(2, xMax);
        Get(3, yMax);
        return S_OK;
    }
    // 0 while empty, negative while the corners are inverted. Height, area and length build on the
    // same extents.
    HRESULT get_Width(double* width) override { return HandOutDouble(Span(0), width); }
    HRESULT get_Height(double* height) override { return HandOutDouble(Span(1), height); }
    // Works on plain numbers: neither spatial reference is looked at, so both envelopes must
    // already be in the same one. Joining 0, 0, 4, 4 with 2, -1, 6, 3 gives 0, -1, 6, 4.
    HRESULT Union(IEnvelope* other) override
    {
        RETURN_HR_IF_NULL(E_POINTER, other);
        VARIANT_BOOL empty = VARIANT_TRUE;
        RETURN_IF_FAILED(other->get_IsEmpty(&empty));
        if (empty != VARIANT_FALSE)
            return S_OK;
        double box[4] = {};
        RETURN_IF_FAILED(other->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
        // There are no corners to compare with yet, so the other box is taken whole.
        if (vertices_.empty())
            return PutCoords(box[0], box[1], box[2], box[3]);
        return PutCoords(std::min(vertices_[0].x(), box[0]), std::min(vertices_[0].y(), box[1]),
                         std::max(vertices_[1].x(), box[2]), std::max(vertices_[1].y(), box[3]));
    }
    HRESULT Expand(double dx, double dy, VARIANT_BOOL asRatio) override
    {
        if (vertices_.empty())
            return S_OK;
        double growX = dx;
        double growY = dy;
        // As a ratio, dx is the factor for the whole width, half of the change going to each side
        // so the centre stays. A width of 10 with dx 1.5 grows 10 * 0.5 / 2 = 2.5 on each side, to
        // 15. Otherwise dx is added on each side, and a dx of 1 widens by 2.
        if (asRatio != VARIANT_FALSE) {
            growX = Span(0) * (dx - 1.0) / 2.0;
            growY = Span(1) * (dy - 1.0) / 2.0;
        }
        return PutCoords(vertices_[0].x() - growX, vertices_[0].y() - growY, vertices_[1].x() + growX,
                         vertices_[1].y() + growY);
    }

    // IArea, ICurve
    HRESULT get_Area(double* area) override { return HandOutDouble(Span(0) * Span(1), area); }
    // The length of an envelope is its perimeter: 3 wide and 2 high gives 10.
    HRESULT get_Length(double* length) override { return HandOutDouble(2 * (Span(0) + Span(1)), length); }

    // IRelationalOperator
    HRESULT Contains(IGeometry* other, VARIANT_BOOL* contains) override
    {
        RETURN_IF_NULL_OUT(contains);
        *contains = VARIANT_FALSE;
        ShapeCoordinates shape;
        // An empty or inverted envelope contains nothing, and another shape that cannot be read is
        // not contained. Each gives false with S_OK, not an error.
        if (vertices_.empty() || !Self().WellFormed() || FAILED(ReadShape(other, shape)))
            return S_OK;
        return kavo::Boundary([&] { return HandOutFlag(Covers(RingOfBox(Bounds()), shape), contains); });
    }
    HRESULT Disjoint(IGeometry* other, VARIANT_BOOL* disjoint) override
    {
        // An inverted envelope encloses no area and is answered here without looking at the other
        // shape. An empty one goes on to DisjointOf, and must not reach WellFormed, which reads
        // both corners.
        if (!vertices_.empty() && !Self().WellFormed()) {
            RETURN_IF_NULL_OUT(disjoint);
            *disjoint = VARIANT_TRUE;
            return S_OK;
        }
        return DisjointOf(this, other, disjoint);
    }

    // Needs both corners, so callers rule out an empty envelope first. Equal sides pass, so an
    // envelope of no width is well formed, while a NaN fails the comparison.
    bool WellFormed() const { return vertices_[0].x() <= vertices_[1].x() && vertices_[0].y() <= vertices_[1].y(); }
    // Hides the base's version and returns the stored corners as they are, without sorting them.
    // Also needs a non-empty envelope.
    Box Bounds() const { return Box(vertices_[0], vertices_[1]); }
    // Converts the box as a whole, where the base would convert the two corners alone: straight
    // sides can bend under a projection, and the corners then no longer bound them. The local box
    // leaves the corners unchanged on failure.
    HRESULT ProjectVertices(ISpatialReference* target)
    {
        Box box = Bounds();
        RETURN_IF_FAILED(ProjectBounds(spatialReference_.get(), target, box));
        vertices_ = {box.min_corner(), box.max_corner()};
        return S_OK;
    }

private:
    ~Envelope() override = default;

    HRESULT Get(std::size_t i, double* value) const
    {
        return HandOutDouble(vertices_.empty() ? kNaN : Coordinate(i), value);
    }
    HRESULT Put(std::size_t i, double value)
    {
        return kavo::Boundary([&] {
            // Setting one coordinate of an empty envelope makes it non-empty with the other three
            // NaN. It is not valid until they have been set too.
            if (vertices_.empty())
                vertices_ = {Vertex(kNaN, kNaN), Vertex(kNaN, kNaN)};
            // Index 2, XMax, gives corner 1 and the x axis; index 1, YMin, gives corner 0 and the
            // y axis.
            Vertex& corner = vertices_[i / 2];
            if (i % 2 == 0)
                corner.x(value);
            else
                corner.y(value);
            return S_OK;
        });
    }
    // The extent along one axis; 0 while empty.
    double Span(int axis) const
    {
        if (vertices_.empty())
            return 0;
        return axis == 0 ? vertices_[1].x() - vertices_[0].x() : vertices_[1].y() - vertices_[0].y();
    }
};

// The new object's first reference passes to the caller, so there is no AddRef here. The callers
// have already checked the out pointer.
HRESULT NewEnvelope(const Box& box, ISpatialReference* spatialReference, bool shared, IEnvelope** envelope)
{
    *envelope = new Envelope(box, spatialReference, shared);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Point

class Point final
    : public MeasuredShape<Shape<Point, CLSID_Point, IPoint, AnswerAs<IPnt, IPoint>, IPointZM, IZAware, IMAware>> {
public:
    static constexpr kavoGeometryType kType = kavoGeometryPoint;
    static constexpr bool kHasParts = false;
    static constexpr bool kKeepsMeasures = true;
    static constexpr const wchar_t* kXmlType = L"Point";
    static constexpr const wchar_t* kNames[] = {L"X", L"Y"};
    static bool AcceptsCount(LONG count) { return count == 0 || count == 1; }

    HRESULT get_X(double* x) override { return HandOutDouble(vertices_.empty() ? kNaN : vertices_[0].x(), x); }
    // Keeps the present y. On an empty point that is NaN, so putting x to 3 gives a non-empty
    // point at 3, NaN, which is not valid until y is put as well.
    HRESULT put_X(double x) override
    {
        double y = kNaN;
        get_Y(&y);
        return PutCoords(x, y);
    }
    HRESULT get_Y(double* y) override { return HandOutDouble(vertices_.empty() ? kNaN : vertices_[0].y(), y); }
    HRESULT put_Y(double y) override
    {
        double x = kNaN;
        get_X(&x);
        return PutCoords(x, y);
    }
    // Moves the point or fills an empty one. A Z or M it already has stays with it.
    HRESULT PutCoords(double x, double y) override
    {
        return kavo::Boundary([&] {
            vertices_ = {Vertex(x, y)};
            return S_OK;
        });
    }

    // IPointZM
    HRESULT get_Z(double* z) override { return HandOutDouble(ZAt(0), z); }
    // Stores the value whether or not the point is aware of Z, and does not turn the awareness on.
    HRESULT put_Z(double z) override { return PutOwnMeasure(zs_, z); }
    HRESULT get_M(double* m) override { return HandOutDouble(MAt(0), m); }
    HRESULT put_M(double m) override { return PutOwnMeasure(ms_, m); }

    bool WellFormed() const { return true; }

private:
    ~Point() override = default;

    HRESULT PutOwnMeasure(std::vector<double>& values, double value)
    {
        // An empty point has no vertex for the value to belong to, and PutMeasure would index into
        // an empty list. x or y must therefore be put first.
        RETURN_HR_IF(E_FAIL, vertices_.empty());
        return kavo::Boundary([&] {
            PutMeasure(values, 0, value);
            return S_OK;
        });
    }
};

// ---------------------------------------------------------------------------
// Multipoint, polyline and polygon: their vertices, and their parts (a
// multipoint's points, a polyline's paths, a polygon's rings, each closed
// implicitly).

template <class Derived, const CLSID& Clsid, class... Faces>
class PointCollectionShape
    : public MeasuredShape<Shape<Derived, Clsid, IGeometry, IPointCollection, IGeometryCollection, IPointCollectionZM,
                                 IZAware, IMAware, Faces...>> {
public:
    static constexpr bool kKeepsMeasures = true;

    static bool AcceptsCount(LONG count) { return count >= 0 && count <= kMaxVertices; }

    HRESULT get_PointCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(this->vertices_.size());
        return S_OK;
    }
    // The point handed out is a copy: moving it does not move the shape's vertex. It holds the
    // same spatial reference object as the shape, though.
    HRESULT get_Point(LONG index, IPnt** point) override
    {
        CLEAR_OUT_OR_RETURN(point);
        RETURN_HR_IF(E_INVALIDARG, !Holds(index));
        return kavo::Boundary([&]() -> HRESULT {
            const auto made = ComPtr<Point>::attach(new Point);
            const auto at = static_cast<std::size_t>(index);
            const Vertex& v = this->vertices_[at];
            // The coordinates go in first, since put_Z and put_M fail on a point that is still
            // empty.
            RETURN_IF_FAILED(made->PutCoords(v.x(), v.y()));
            RETURN_IF_FAILED(made->put_ZAware(this->zAware_ ? VARIANT_TRUE : VARIANT_FALSE));
            RETURN_IF_FAILED(made->put_MAware(this->mAware_ ? VARIANT_TRUE : VARIANT_FALSE));
            RETURN_IF_FAILED(made->put_Z(this->ZAt(at)));
            RETURN_IF_FAILED(made->put_M(this->MAt(at)));
            RETURN_IF_FAILED(made->putref_SpatialReference(this->spatialReference_.get()));
            *point = static_cast<IPoint*>(made.get());
            (*point)->AddRef();
            return S_OK;
        });
    }
    // The point's x, y, Z and M are copied and the object itself is not kept. Its spatial
    // reference is not looked at, so its coordinates must already be in the shape's.
    HRESULT AddPoint(IPnt* point) override
    {
        RETURN_HR_IF_NULL(E_POINTER, point);
        VARIANT_BOOL empty = VARIANT_TRUE;
        RETURN_IF_FAILED(point->get_IsEmpty(&empty));
        RETURN_HR_IF(E_INVALIDARG, empty != VARIANT_FALSE);
        double x = 0;
        double y = 0;
        RETURN_IF_FAILED(point->get_X(&x));
        RETURN_IF_FAILED(point->get_Y(&y));
        double z = kNaN;
        double m = kNaN;
        // A point without this face counts as having neither Z nor M. Values are taken whatever
        // either side's awareness is.
        if (auto measured = QueryAs<IPointZM>(point)) {
            RETURN_IF_FAILED(measured->get_Z(&z));
            RETURN_IF_FAILED(measured->get_M(&m));
        }
        return AddPointCoordsZM(x, y, z, m);
    }
    HRESULT AddPointCoords(double x, double y) override { return AddPointCoordsZM(x, y, kNaN, kNaN); }
    HRESULT AddPointCoordsZM(double x, double y, double z, double m) override
    {
        // Keeps the count within what Load and Fill accept, so that a shape built vertex by vertex
        // can be read back.
        RETURN_HR_IF(E_OUTOFMEMORY, this->vertices_.size() >= static_cast<std::size_t>(kMaxVertices));
        return kavo::Boundary([&] {
            // The break is the index the new vertex is about to get, so it is recorded before the
            // vertex goes in: after 3 vertices, BeginPart and one more, breaks_ holds 3. On an
            // empty shape nothing is recorded, since the first part begins at 0 anyway.
            if (this->pendingBreak_ && !this->vertices_.empty())
                this->breaks_.push_back(static_cast<LONG>(this->vertices_.size()));
            this->vertices_.emplace_back(x, y);
            const std::size_t at = this->vertices_.size() - 1;
            // NaN is not stored for a new vertex, so a shape that never gets a Z keeps no list for
            // it. The first real value fills the gap through PutMeasure.
            if (!std::isnan(z) || at < this->zs_.size())
                this->PutMeasure(this->zs_, at, z);
            if (!std::isnan(m) || at < this->ms_.size())
                this->PutMeasure(this->ms_, at, m);
            this->pendingBreak_ = false;
            return S_OK;
        });
    }
    HRESULT QueryPointCoordsZM(LONG index, double* x, double* y, double* z, double* m) override
    {
        // z and m are checked here and x and y by QueryPointCoords, which also checks the index,
        // before the first value is written.
        RETURN_HR_IF(E_POINTER, !z || !m);
        RETURN_IF_FAILED(QueryPointCoords(index, x, y));
        *z = this->ZAt(static_cast<std::size_t>(index));
        *m = this->MAt(static_cast<std::size_t>(index));
        return S_OK;
    }
    HRESULT QueryPointCoords(LONG index, double* x, double* y) override
    {
        RETURN_HR_IF(E_POINTER, !x || !y);
        RETURN_HR_IF(E_INVALIDARG, !Holds(index));
        *x = this->vertices_[static_cast<std::size_t>(index)].x();
        *y = this->vertices_[static_cast<std::size_t>(index)].y();
        return S_OK;
    }

    // IGeometryCollection
    HRESULT get_GeometryCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = PartCount();
        return S_OK;
    }
    HRESULT QueryPartStart(LONG index, LONG* start) override
    {
        RETURN_IF_NULL_OUT(start);
        RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= PartCount());
        *start = PartStart(index);
        return S_OK;
    }
    // Only makes a note; the part comes into being with the next vertex. Calling it twice, or last
    // of all, therefore makes no empty part. On a multipoint it does nothing.
    HRESULT BeginPart() override
    {
        this->pendingBreak_ = Derived::kHasParts;
        return S_OK;
    }

protected:
    ~PointCollectionShape() override = default;

    // For a multipoint each point is a part. Otherwise there is one part more than there are
    // breaks, except that an empty shape has none.
    LONG PartCount() const
    {
        if constexpr (!Derived::kHasParts)
            return static_cast<LONG>(this->vertices_.size());
        return this->vertices_.empty() ? 0 : static_cast<LONG>(this->breaks_.size() + 1);
    }
    // The index must be from 0 to below PartCount(). With breaks 3 and 7, part 2 starts at
    // breaks_[1], vertex 7.
    LONG PartStart(LONG index) const
    {
        if constexpr (!Derived::kHasParts)
            return index;
        return index == 0 ? 0 : this->breaks_[static_cast<std::size_t>(index - 1)];
    }
    // The vertices of one part.
    std::pair<std::size_t, std::size_t> PartRange(LONG index) const
    {
        // The range is half open. With 10 vertices and one break at 4, part 0 is 0 to 4 and part 1
        // is 4 to 10, the last part ending with the vertices.
        const auto first = static_cast<std::size_t>(PartStart(index));
        const std::size_t end =
            index + 1 < PartCount() ? static_cast<std::size_t>(PartStart(index + 1)) : this->vertices_.size();
        return {first, end};
    }

private:
    bool Holds(LONG index) const { return index >= 0 && static_cast<std::size_t>(index) < this->vertices_.size(); }
};

class Multipoint final : public PointCollectionShape<Multipoint, CLSID_Multipoint> {
public:
    static constexpr kavoGeometryType kType = kavoGeometryMultipoint;
    static constexpr const wchar_t* kXmlType = L"Multipoint";
    static constexpr bool kHasParts = false;

    bool WellFormed() const { return true; }

private:
    ~Multipoint() override = default;
};

// Polylines and polygons: straight segments between their vertices, and
// their exported shape.
template <class Derived, const CLSID& Clsid, class... Faces>
class SegmentShape
    : public PointCollectionShape<Derived, Clsid, ICurve, INonLinearSegments, IDensifyByAngle, IRelationalOperator,
                                  IIntersectByDimension, IHitTest, Faces...> {
public:
    static constexpr bool kHasParts = true;

    // IRelationalOperator's Disjoint, IIntersectByDimension, IHitTest: the
    // shape's paths or rings against the other shape.
    HRESULT Disjoint(IGeometry* other, VARIANT_BOOL* disjoint) override { return DisjointOf(this, other, disjoint); }
    HRESULT Intersect(IGeometry* other, LONG dimension, IGeometry** result) override
    {
        return IntersectOf(this, other, dimension, result);
    }
    HRESULT HitTest(IPoint* query, double searchRadius, LONG part, IPoint* hitPoint, double* hitDistance,
                    LONG* hitPart, LONG* hitSegment, VARIANT_BOOL* rightSide, VARIANT_BOOL* hit) override
    {
        return HitTestOf(this, query, searchRadius, part, hitPoint, hitDistance, hitPart, hitSegment, rightSide, hit);
    }

    // INonLinearSegments, IDensifyByAngle: every segment is straight.
    HRESULT get_HasNonLinearSegments(VARIANT_BOOL* nonLinear) override { return HandOutFlag(false, nonLinear); }
    // With straight segments only, there is no curve to break up, so the arguments are ignored and
    // the call succeeds.
    HRESULT DensifyByAngle(double, double) override { return S_OK; }

    // The shape layout: the parts (none while empty), then the vertices.
    LONG LayoutBytes() const
    {
        // Two 4-byte counts, 4 bytes for each part's start and 16 for each vertex: 2 parts and 5
        // vertices take 8 + 8 + 80 = 96. Must agree with what ExportLayout writes.
        return static_cast<LONG>(8 + 4 * static_cast<std::size_t>(this->PartCount()) + 16 * this->vertices_.size());
    }
    HRESULT ExportLayout(LONG size, BYTE* buffer, LONG* written) const
    {
        // The one size check on this path, made before the first byte is written. A negative size
        // fails too, since the layout takes at least 8 bytes.
        RETURN_HR_IF(E_INVALIDARG, size < LayoutBytes());
        const auto parts = static_cast<std::int32_t>(this->PartCount());
        const auto points = static_cast<std::int32_t>(this->vertices_.size());
        BYTE* at = buffer;
        // Writes as many bytes as the argument's type has and moves on by that many, so the casts
        // to std::int32_t at the calls fix the layout.
        auto put = [&at](const auto& number) {
            WriteLittleEndian(number, at);
            at += sizeof(number);
        };
        put(parts);
        put(points);
        // The start of the first part, 0, is written as well, unlike in the stream form, where it
        // is left out.
        for (LONG i = 0; i < parts; ++i)
            put(static_cast<std::int32_t>(this->PartStart(i)));
        for (const Vertex& v : this->vertices_) {
            put(v.x());
            put(v.y());
        }
        if (written)
            *written = LayoutBytes();
        return S_OK;
    }

protected:
    ~SegmentShape() override = default;

};

class Polyline final : public SegmentShape<Polyline, CLSID_Polyline> {
public:
    static constexpr kavoGeometryType kType = kavoGeometryPolyline;
    static constexpr const wchar_t* kXmlType = L"Polyline";

    HRESULT get_Length(double* length) override
    {
        RETURN_IF_NULL_OUT(length);
        return kavo::Boundary([&] { return HandOutDouble(bg::length(Path(vertices_.begin(), vertices_.end())), length); });
    }

    // IRelationalOperator: every vertex of the other shape lies on a path.
    HRESULT Contains(IGeometry* other, VARIANT_BOOL* contains) override
    {
        RETURN_IF_NULL_OUT(contains);
        *contains = VARIANT_FALSE;
        ShapeCoordinates shape;
        if (vertices_.empty() || FAILED(ReadShape(other, shape)))
            return S_OK;
        return kavo::Boundary([&]() -> HRESULT {
            Linework mine;
            RETURN_IF_FAILED(ReadLinework(this, mine));
            const bool all = std::all_of(shape.vertices.begin(), shape.vertices.end(), [&](const Vertex& v) {
                NearestHit hit;
                // The distance must be exactly 0, with no tolerance, so a vertex that rounding has
                // moved off the line does not count as on it.
                return NearestOnPaths(mine.paths, v, hit) && hit.distance == 0;
            });
            return HandOutFlag(all, contains);
        });
    }

    bool WellFormed() const { return bg::is_valid(Path(vertices_.begin(), vertices_.end())); }

private:
    ~Polyline() override = default;
};

class Polygon final : public SegmentShape<Polygon, CLSID_Polygon, IArea> {
public:
    static constexpr kavoGeometryType kType = kavoGeometryPolygon;
    static constexpr const wchar_t* kXmlType = L"Polygon";

    HRESULT get_Length(double* length) override
    {
        RETURN_IF_NULL_OUT(length);
        // The side from the last vertex back to the first is counted although it is not stored: a
        // unit square of 4 vertices gives 4, not 3.
        return kavo::Boundary([&] { return HandOutDouble(bg::perimeter(RingOf(vertices_)), length); });
    }
    HRESULT get_Area(double* area) override
    {
        RETURN_IF_NULL_OUT(area);
        return kavo::Boundary([&] { return HandOutDouble(std::abs(bg::area(RingOf(vertices_))), area); });
    }
    HRESULT Contains(IGeometry* other, VARIANT_BOOL* contains) override
    {
        RETURN_IF_NULL_OUT(contains);
        *contains = VARIANT_FALSE;
        ShapeCoordinates shape;
        // Fewer than three vertices make no ring that could contain something, so the answer is
        // false with S_OK.
        if (vertices_.size() < 3 || FAILED(ReadShape(other, shape)))
            return S_OK;
        return kavo::Boundary([&] { return HandOutFlag(Covers(RingOf(vertices_), shape), contains); });
    }

    // The count is checked first, so that Boost is not asked about a ring with too few vertices.
    bool WellFormed() const { return vertices_.size() >= 3 && bg::is_valid(RingOf(vertices_)); }

private:
    ~Polygon() override = default;
};

// ---------------------------------------------------------------------------
// Multipatch: surface patches, each one ring of vertices (closed
// implicitly), one part a patch; its Z values travel with it.

class MultiPatch final : public PointCollectionShape<MultiPatch, CLSID_MultiPatch> {
public:
    static constexpr kavoGeometryType kType = kavoGeometryMultiPatch;
    static constexpr const wchar_t* kXmlType = L"MultiPatch";
    static constexpr bool kHasParts = true;

    // Every patch has at least three vertices.
    bool WellFormed() const
    {
        // With 7 vertices, a break at 4 gives patches of 4 and 3 and passes; a break at 5 gives 5
        // and 2 and fails. Nothing else about a patch, such as flatness, is checked here.
        for (LONG i = 0; i < PartCount(); ++i) {
            const auto [first, end] = PartRange(i);
            if (end - first < 3)
                return false;
        }
        return true;
    }

private:
    ~MultiPatch() override = default;
};

// Runs as the module's static data is initialised. The chain stops at the first registration that
// fails, and those after it are then not made, so the order counts when one fails.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_Envelope, &CreatePlatformObject<Envelope>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_Point, &CreatePlatformObject<Point>)) &&
    // The point's published class identifier makes the same point.
    SUCCEEDED(CoRegisterPlatformFunction(MakeGuid("{00A5CB41-52DA-11D0-A8F2-00608C85EDE5}"),
                                         &CreatePlatformObject<Point>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_Polyline, &CreatePlatformObject<Polyline>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_Polygon, &CreatePlatformObject<Polygon>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_Multipoint, &CreatePlatformObject<Multipoint>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_MultiPatch, &CreatePlatformObject<MultiPatch>)) &&
    // Readers name an envelope "Envelope" or "Extent".
    SUCCEEDED(RegisterXmlType(L"Envelope", CLSID_Envelope)) && SUCCEEDED(RegisterXmlType(L"Extent", CLSID_Envelope)) &&
    SUCCEEDED(RegisterXmlType(L"Point", CLSID_Point)) && SUCCEEDED(RegisterXmlType(L"Polyline", CLSID_Polyline)) &&
    SUCCEEDED(RegisterXmlType(L"Polygon", CLSID_Polygon)) && SUCCEEDED(RegisterXmlType(L"Multipoint", CLSID_Multipoint)) &&
    SUCCEEDED(RegisterXmlType(L"MultiPatch", CLSID_MultiPatch));

} // namespace

// The envelope holds the reference given, not a copy, so a later change to that object shows in
// the envelope. A box whose x values are both NaN gives an empty envelope.
HRESULT MakeEnvelope(const Box& box, ISpatialReference* spatialReference, IEnvelope** envelope)
{
    CLEAR_OUT_OR_RETURN(envelope);
    return kavo::Boundary([&] { return NewEnvelope(box, spatialReference, false, envelope); });
}

// The maker must keep the definition unchanged for as long as the envelope shares it. The copy is
// put off until the reference is first asked for, so an envelope used just for its coordinates
// does without one. With a null definition nothing is shared.
HRESULT MakeEnvelopeSharing(const Box& box, ISpatialReference* definition, IEnvelope** envelope)
{
    CLEAR_OUT_OR_RETURN(envelope);
    return kavo::Boundary([&] { return NewEnvelope(box, definition, true, envelope); });
}

bool SharedEnvelopeParts(IEnvelope* envelope, Box& box, ComPtr<ISpatialReference>& definition)
{
    // Only this file's own Envelope has the shared parts; for other envelopes the cast gives null
    // and the answer is false.
    const Envelope* made = ExactCast<Envelope>(envelope);
    return made && made->SharedParts(box, definition);
}

HRESULT MakeShape(kavoGeometryType type, std::vector<Vertex> vertices, std::vector<LONG> partBreaks,
                  ISpatialReference* spatialReference, IGeometry** shape)
{
    // Default measures make a shape that is aware of neither Z nor M.
    return MakeShape(type, std::move(vertices), std::move(partBreaks), VertexMeasures{}, spatialReference, shape);
}

HRESULT MakeShape(kavoGeometryType type, std::vector<Vertex> vertices, std::vector<LONG> partBreaks,
                  VertexMeasures measures, ISpatialReference* spatialReference, IGeometry** shape)
{
    CLEAR_OUT_OR_RETURN(shape);
    return kavo::Boundary([&]() -> HRESULT {
        // Moves the three lists into the shape, so it may run only once per call; each case below
        // returns right after it. made owns the new shape and releases it if a step fails, while
        // query_to gives the caller a reference of its own.
        auto fill = [&](auto made) -> HRESULT {
            RETURN_IF_FAILED(made->Fill(std::move(vertices), std::move(partBreaks), std::move(measures)));
            RETURN_IF_FAILED(made->putref_SpatialReference(spatialReference));
            return made.query_to(shape);
        };
        switch (type) {
        case kavoGeometryPoint:
            // No vertices are allowed and make an empty point.
            RETURN_HR_IF(E_INVALIDARG, vertices.size() > 1);
            return fill(ComPtr<Point>::attach(new Point));
        case kavoGeometryMultipoint:
            return fill(ComPtr<Multipoint>::attach(new Multipoint));
        case kavoGeometryPolyline:
            return fill(ComPtr<Polyline>::attach(new Polyline));
        case kavoGeometryPolygon:
            return fill(ComPtr<Polygon>::attach(new Polygon));
        case kavoGeometryMultiPatch:
            return fill(ComPtr<MultiPatch>::attach(new MultiPatch));
        // An envelope is not made here, since it is given as a box; MakeEnvelope does that.
        default:
            return E_INVALIDARG;
        }
    });
}

} // namespace platform::geometry
