/*
 * Reads shapes through their COM interfaces into plain vertices with Z and M values, tests those
 * against a ring with Boost.Geometry, and moves coordinates between spatial references with PROJ.
 * The cover test relies on the shape reader having refused empty shapes. Each projection call
 * builds its operation afresh from the two definitions. Shape reading and projection gather their
 * results in locals and hand them over after the last check, so a failure leaves the caller's
 * coordinates as they were. Spatial references are also compared, and stored in streams and XML.
 */
#include "geometry/ShapeParts.h"

#include "SpatialReferenceObjects.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/XmlNamespaces.h"

#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/covered_by.hpp>

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace platform::geometry {
namespace {

constexpr wchar_t kSpatialReferenceElement[] = L"SpatialReference";
// The points along each edge that proj_trans_bounds follows besides the
// corners.
constexpr int kBoundsDensity = 21;

struct ProjFree {
    void operator()(PJ* pj) const noexcept { proj_destroy(pj); }
};
using Proj = std::unique_ptr<PJ, ProjFree>;

// The PROJ definition of a spatial reference, from its exported text.
HRESULT DefinitionOf(ISpatialReference* spatialReference, Proj& crs)
{
    // A spatial reference that cannot give its definition as text, or whose text PROJ cannot
    // parse, is reported as having no transformation rather than as a bad argument.
    auto text = QueryAs<ISpatialReferenceText>(spatialReference);
    RETURN_HR_IF_NULL(GEOMETRY_E_NO_TRANSFORMATION, text);
    BString wkt;
    LONG count = 0;
    RETURN_IF_FAILED(text->ExportToText(wkt.put(), &count));
    crs.reset(proj_create(ThreadProjContext(), SystemFromWide(wkt.view()).c_str()));
    RETURN_HR_IF_NULL(GEOMETRY_E_NO_TRANSFORMATION, crs);
    return S_OK;
}

// The operation from one spatial reference into the other, x east first.
HRESULT Operation(ISpatialReference* from, ISpatialReference* to, Proj& operation)
{
    RETURN_HR_IF(E_FAIL, !from || !to);
    Proj source;
    Proj target;
    RETURN_IF_FAILED(DefinitionOf(from, source));
    RETURN_IF_FAILED(DefinitionOf(to, target));
    PJ_CONTEXT* context = ThreadProjContext();
    // PROJ follows the axis order that each system defines, and for many geographic ones that is
    // latitude first. The normalized operation is a new object with x east and y north, so `raw`
    // can be freed on return.
    const Proj raw(proj_create_crs_to_crs_from_pj(context, source.get(), target.get(), nullptr, nullptr));
    RETURN_HR_IF_NULL(GEOMETRY_E_NO_TRANSFORMATION, raw);
    operation.reset(proj_normalize_for_visualization(context, raw.get()));
    RETURN_HR_IF_NULL(GEOMETRY_E_NO_TRANSFORMATION, operation);
    return S_OK;
}

bool Finite(const Vertex& v) { return std::isfinite(v.x()) && std::isfinite(v.y()); }

} // namespace

HRESULT ReadShape(IGeometry* shape, ShapeCoordinates& coordinates)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, shape);
    VARIANT_BOOL empty = VARIANT_TRUE;
    RETURN_IF_FAILED(shape->get_IsEmpty(&empty));
    RETURN_HR_IF(E_INVALIDARG, empty != VARIANT_FALSE);
    ShapeCoordinates read;
    RETURN_IF_FAILED(shape->get_GeometryType(&read.type));
    return kavo::Boundary([&]() -> HRESULT {
        // The first interface that answers decides how the shape is read. An envelope is kept as
        // two opposite corners, not four, and Covers counts on that.
        if (auto point = QueryAs<IPnt>(shape)) {
            double x = 0;
            double y = 0;
            RETURN_IF_FAILED(point->get_X(&x));
            RETURN_IF_FAILED(point->get_Y(&y));
            read.vertices.emplace_back(x, y);
        } else if (auto envelope = QueryAs<IEnvelope>(shape)) {
            double box[4] = {};
            RETURN_IF_FAILED(envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
            read.vertices.emplace_back(box[0], box[1]);
            read.vertices.emplace_back(box[2], box[3]);
        } else if (auto points = QueryAs<IPointCollection>(shape)) {
            LONG count = 0;
            RETURN_IF_FAILED(points->get_PointCount(&count));
            for (LONG i = 0; i < count; ++i) {
                double x = 0;
                double y = 0;
                RETURN_IF_FAILED(points->QueryPointCoords(i, &x, &y));
                read.vertices.emplace_back(x, y);
            }
        } else {
            return E_INVALIDARG;
        }
        RETURN_IF_FAILED(ReadMeasures(shape, read.vertices.size(), read.measures));
        coordinates = std::move(read);
        return S_OK;
    });
}

HRESULT ReadMeasures(IGeometry* shape, std::size_t vertexCount, VertexMeasures& measures)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, shape);
    VertexMeasures read;
    VARIANT_BOOL aware = VARIANT_FALSE;
    if (auto z = QueryAs<IZAware>(shape)) {
        RETURN_IF_FAILED(z->get_ZAware(&aware));
        read.hasZ = aware != VARIANT_FALSE;
    }
    aware = VARIANT_FALSE;
    if (auto m = QueryAs<IMAware>(shape)) {
        RETURN_IF_FAILED(m->get_MAware(&aware));
        read.hasM = aware != VARIANT_FALSE;
    }
    VARIANT_BOOL empty = VARIANT_TRUE;
    RETURN_IF_FAILED(shape->get_IsEmpty(&empty));
    // An empty shape keeps its awareness flags but has no values to read, so its lists stay empty.
    if ((read.hasZ || read.hasM) && empty == VARIANT_FALSE) {
        return kavo::Boundary([&]() -> HRESULT {
            if (auto point = QueryAs<IPointZM>(shape)) {
                double z = 0;
                double m = 0;
                RETURN_IF_FAILED(point->get_Z(&z));
                RETURN_IF_FAILED(point->get_M(&m));
                if (read.hasZ)
                    read.zs.push_back(z);
                if (read.hasM)
                    read.ms.push_back(m);
            } else if (auto points = QueryAs<IPointCollectionZM>(shape)) {
                for (std::size_t i = 0; i < vertexCount; ++i) {
                    double x = 0;
                    double y = 0;
                    double z = 0;
                    double m = 0;
                    RETURN_IF_FAILED(points->QueryPointCoordsZM(static_cast<LONG>(i), &x, &y, &z, &m));
                    if (read.hasZ)
                        read.zs.push_back(z);
                    if (read.hasM)
                        read.ms.push_back(m);
                }
            } else {
                // Awareness without an interface to read the values through is dropped, so that a
                // set flag on a shape that is not empty means its list has been filled.
                read.hasZ = read.hasM = false;
            }
            measures = std::move(read);
            return S_OK;
        });
    }
    measures = std::move(read);
    return S_OK;
}

bool VertexMeasures::SameAs(const VertexMeasures& other) const
{
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        // NaN is unequal to itself, so two lists that both hold {1, NaN} would differ without the
        // second test. Passing both ends makes lists of unequal length differ instead of reading
        // past the shorter one.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double p, double q) {
            return p == q || (std::isnan(p) && std::isnan(q));
        });
    };
    return hasZ == other.hasZ && hasM == other.hasM && same(zs, other.zs) && same(ms, other.ms);
}

Ring RingOfBox(const Box& box)
{
    const Vertex& lo = box.min_corner();
    const Vertex& hi = box.max_corner();
    Ring ring;
    // Counter-clockwise from the lower left, which is not repeated: a box from (0,0) to (4,2)
    // gives (0,0), (4,0), (4,2), (0,2).
    ring.outer() = {lo, Vertex(hi.x(), lo.y()), hi, Vertex(lo.x(), hi.y())};
    return ring;
}

// A shape that touches the container's edge from inside counts as covered. The vertices must fit
// the type, at least one for a point and two for an envelope, since the finite test passes an
// empty list.
bool Covers(const Ring& container, const ShapeCoordinates& shape)
{
    namespace bg = boost::geometry;
    if (!std::all_of(shape.vertices.begin(), shape.vertices.end(), Finite))
        return false;
    switch (shape.type) {
    case kavoGeometryPoint:
        return bg::covered_by(shape.vertices.front(), container);
    case kavoGeometryEnvelope:
        return bg::covered_by(RingOfBox(Box(shape.vertices[0], shape.vertices[1])), container);
    case kavoGeometryPolyline:
        return bg::covered_by(Path(shape.vertices.begin(), shape.vertices.end()), container);
    case kavoGeometryPolygon: {
        Ring ring;
        ring.outer().assign(shape.vertices.begin(), shape.vertices.end());
        // The vertices come in whichever turn the shape has; correct reverses and closes the ring
        // as its Boost type expects, which covered_by takes for granted.
        bg::correct(ring);
        return bg::covered_by(ring, container);
    }
    default:
        return false;
    }
}

// Two nulls are the same and a null differs from anything else. Distinct objects are compared
// through IClone, and one that lacks the interface or fails to compare counts as different.
bool SameSpatialReference(ISpatialReference* a, ISpatialReference* b)
{
    if (!a || !b || a == b)
        return a == b;
    auto clone = QueryAs<IClone>(a);
    auto other = QueryAs<IClone>(b);
    VARIANT_BOOL equal = VARIANT_FALSE;
    return clone && other && SUCCEEDED(clone->IsEqual(other.get(), &equal)) && equal == VARIANT_TRUE;
}

HRESULT SaveSpatialReference(IStream* stream, ISpatialReference* spatialReference)
{
    return SaveObject(stream, spatialReference, FALSE);
}

HRESULT LoadSpatialReference(IStream* stream, ComPtr<ISpatialReference>& spatialReference)
{
    return LoadObject(stream, std::span<const CLSID>(kSpatialReferenceClasses), spatialReference);
}

HRESULT WriteSpatialReference(IXMLSerializeData* data, ISpatialReference* spatialReference)
{
    if (!spatialReference)
        return S_OK;
    return data->AddObject(BString(kSpatialReferenceElement).get(), spatialReference);
}

HRESULT ReadSpatialReference(IXMLSerializeData* data, ComPtr<ISpatialReference>& spatialReference)
{
    // An element that is not found leaves the reference null and still returns S_OK, which matches
    // WriteSpatialReference writing nothing for a null one.
    spatialReference.reset();
    LONG index = -1;
    if (data->FindElement(BString(kSpatialReferenceElement).get(), &index) != S_OK)
        return S_OK;
    BString typeNamespace;
    BString typeName;
    RETURN_IF_FAILED(data->GetElementType(index, typeNamespace.put(), typeName.put()));
    CLSID clsid{};
    RETURN_FAIL_IF_FAILED(XmlTypeToClassID(typeName.c_str(), &clsid));
    // The class named in the XML is checked against the list before ReadObject is called, so an
    // element of another type is refused without being read.
    RETURN_HR_IF(E_ACCESSDENIED, std::find(std::begin(kSpatialReferenceClasses), std::end(kSpatialReferenceClasses),
                                           clsid) == std::end(kSpatialReferenceClasses));
    ComPtr<IUnknown> object;
    RETURN_IF_FAILED(data->ReadObject(index, typeNamespace.get(), typeName.get(), object.put()));
    RETURN_HR_IF(E_FAIL, FAILED(object.query(spatialReference)) || !spatialReference);
    return S_OK;
}

HRESULT AddDouble(IXMLSerializeData* data, const wchar_t* name, double value)
{
    return data->AddDouble(BString(name).get(), value);
}

// A missing element gives S_FALSE and leaves `value` alone, so a caller can keep a default.
// SUCCEEDED is true for S_FALSE too and does not tell the two apart.
HRESULT ReadDouble(IXMLSerializeData* data, const wchar_t* name, double& value)
{
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_FALSE;
    return data->ReadDouble(index, &value);
}

HRESULT SetShapeXmlType(IXMLSerializeData* data, const wchar_t* typeName)
{
    RETURN_IF_FAILED(data->SetTypeName(BString(typeName).get()));
    return data->SetTypeNamespace(BString(c_xml_ns_kavo).get());
}

HRESULT ProjectVertices(ISpatialReference* from, ISpatialReference* to, std::span<Vertex> vertices)
{
    Proj operation;
    RETURN_IF_FAILED(Operation(from, to, operation));
    // The work is done on a copy, so that if the third vertex fails, the first two are not left
    // moved among the caller's vertices.
    std::vector<Vertex> moved(vertices.begin(), vertices.end());
    for (Vertex& v : moved) {
        PJ_COORD c = proj_coord(v.x(), v.y(), 0, 0);
        c = proj_trans(operation.get(), PJ_FWD, c);
        // PROJ marks a point it cannot transform with infinite coordinates, so the result itself
        // has to be tested.
        RETURN_HR_IF(GEOMETRY_E_NO_TRANSFORMATION, !std::isfinite(c.xy.x) || !std::isfinite(c.xy.y));
        v = Vertex(c.xy.x, c.xy.y);
    }
    std::copy(moved.begin(), moved.end(), vertices.begin());
    return S_OK;
}

HRESULT ProjectBounds(ISpatialReference* from, ISpatialReference* to, Box& bounds)
{
    Proj operation;
    RETURN_IF_FAILED(Operation(from, to, operation));
    double out[4] = {};
    const Vertex& lo = bounds.min_corner();
    const Vertex& hi = bounds.max_corner();
    // Straight edges may bend when projected and reach beyond the projected corners, so points
    // along them are followed as well. PROJ returns 0 when it cannot work out the bounds.
    RETURN_HR_IF(GEOMETRY_E_NO_TRANSFORMATION,
                 !proj_trans_bounds(ThreadProjContext(), operation.get(), PJ_FWD, lo.x(), lo.y(), hi.x(), hi.y(),
                                    &out[0], &out[1], &out[2], &out[3], kBoundsDensity));
    // Corners off the target's plane (a latitude beyond a pole) come back
    // infinite: no projection, as for single vertices.
    RETURN_HR_IF(GEOMETRY_E_NO_TRANSFORMATION,
                 !std::all_of(std::begin(out), std::end(out), [](double c) { return std::isfinite(c); }));
    // lo and hi refer into `bounds`, so it must not be assigned before their last use above.
    bounds = Box(Vertex(out[0], out[1]), Vertex(out[2], out[3]));
    return S_OK;
}

// VARIANT_TRUE is -1, not 1, so the bool has to be translated rather than stored as it is.
HRESULT HandOutFlag(bool value, VARIANT_BOOL* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT HandOutDouble(double value, double* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = value;
    return S_OK;
}

} // namespace platform::geometry
