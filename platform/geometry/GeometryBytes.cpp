// The WKB form of the shapes, through OGR: a shape's vertices, parts and Z
// and M values written as ISO WKB, and WKB read back as a shape of one
// kind. Curves are read as straight segments.
#include "geometry/ShapeParts.h"

#include "com/errors.h"

#include <ogr_geometry.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace platform::geometry {
namespace {

using GeometryPtr = std::unique_ptr<OGRGeometry>;

// A run of vertices [first, end) of a shape.
struct Run {
    std::size_t first;
    std::size_t end;
};

// `breaks` holds the start of each part after the first, in rising order; the first part starts at
// 0 without being listed. With breaks {4, 7} and 10 vertices the runs are [0, 4), [4, 7) and [7,
// 10). No vertices and no breaks give no runs, which stands for an empty shape.
std::vector<Run> RunsOf(const std::vector<LONG>& breaks, std::size_t count)
{
    std::vector<Run> runs;
    std::size_t first = 0;
    for (LONG start : breaks) {
        runs.push_back({first, static_cast<std::size_t>(start)});
        first = static_cast<std::size_t>(start);
    }
    if (count > 0)
        runs.push_back({first, count});
    return runs;
}

// A point built from x and y alone is flat; setting Z or M is what makes it carry that coordinate.
// When a flag is set, its list must hold a value for each vertex, as i indexes them all.
OGRPoint PointAt(const std::vector<Vertex>& vertices, const VertexMeasures& measures, std::size_t i)
{
    OGRPoint point(vertices[i].x(), vertices[i].y());
    if (measures.hasZ)
        point.setZ(measures.zs[i]);
    if (measures.hasM)
        point.setM(measures.ms[i]);
    return point;
}

// The vertices of a run as a path; a ring gets its closing vertex.
template <class Path>
void FillPath(Path& path, const std::vector<Vertex>& vertices, const VertexMeasures& measures, Run run, bool ring)
{
    for (std::size_t i = run.first; i < run.end; ++i) {
        const OGRPoint point = PointAt(vertices, measures, i);
        path.addPoint(&point);
    }
    // Shapes keep their rings open while WKB wants them closed, so four stored corners are written
    // as five points. An empty run has no first vertex to repeat, hence the second test.
    if (ring && run.end > run.first) {
        const OGRPoint point = PointAt(vertices, measures, run.first);
        path.addPoint(&point);
    }
}

std::unique_ptr<OGRLinearRing> RingOfRun(const std::vector<Vertex>& vertices, const VertexMeasures& measures, Run run)
{
    auto ring = std::make_unique<OGRLinearRing>();
    FillPath(*ring, vertices, measures, run, true);
    return ring;
}

// Twice the signed area of a run taken as a ring: positive counter-clockwise.
double SignedArea(const std::vector<Vertex>& vertices, Run run)
{
    // The shoelace sum: for the square (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1 and 0, so
    // the result is 2, twice its area of 1. The same square taken the other way round gives -2.
    double sum = 0;
    for (std::size_t i = run.first; i < run.end; ++i) {
        const Vertex& a = vertices[i];
        const Vertex& b = vertices[i + 1 < run.end ? i + 1 : run.first];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}

// A polygon's rings as OGR polygons: a ring turning the way the first ring
// does begins a new polygon, one turning the other way is a hole of the
// polygon before it. One polygon is written as a polygon, several as a
// multipolygon.
GeometryPtr PolygonOf(const std::vector<Vertex>& vertices, const VertexMeasures& measures,
                      const std::vector<LONG>& breaks)
{
    const std::vector<Run> runs = RunsOf(breaks, vertices.size());
    std::vector<std::unique_ptr<OGRPolygon>> polygons;
    // A flat first ring, with a sum of 0, counts as turning left. RingTurnsLeft draws the same
    // line at 0, and the two must agree, or IsPolygonForm would accept rings that are written here
    // as several polygons.
    const bool outerTurnsLeft = !runs.empty() && SignedArea(vertices, runs[0]) >= 0;
    for (const Run& run : runs) {
        const bool turnsLeft = SignedArea(vertices, run) >= 0;
        // Rings with sums 8, -2 and 6 give two polygons, the first with one hole and the second
        // with none. The order of the rings matters, as a hole goes to the polygon last begun.
        if (polygons.empty() || turnsLeft == outerTurnsLeft)
            polygons.push_back(std::make_unique<OGRPolygon>());
        polygons.back()->addRingDirectly(RingOfRun(vertices, measures, run).release());
    }
    // No rings at all leave no polygon, and the shape is then written as an empty multipolygon,
    // which Gather accepts again for a polygon shape.
    if (polygons.size() == 1)
        return GeometryPtr(polygons.front().release());
    auto multi = std::make_unique<OGRMultiPolygon>();
    for (auto& polygon : polygons)
        multi->addGeometryDirectly(polygon.release());
    return multi;
}

GeometryPtr GeometryOf(kavoGeometryType type, const std::vector<Vertex>& vertices, const std::vector<LONG>& breaks,
                       const VertexMeasures& measures)
{
    const std::vector<Run> runs = RunsOf(breaks, vertices.size());
    switch (type) {
    case kavoGeometryPoint:
        if (vertices.empty())
            return std::make_unique<OGRPoint>();
        return std::make_unique<OGRPoint>(PointAt(vertices, measures, 0));
    case kavoGeometryMultipoint: {
        auto multi = std::make_unique<OGRMultiPoint>();
        for (std::size_t i = 0; i < vertices.size(); ++i)
            multi->addGeometryDirectly(new OGRPoint(PointAt(vertices, measures, i)));
        return multi;
    }
    case kavoGeometryPolyline: {
        if (runs.size() <= 1) {
            auto line = std::make_unique<OGRLineString>();
            if (!runs.empty())
                FillPath(*line, vertices, measures, runs[0], false);
            return line;
        }
        auto multi = std::make_unique<OGRMultiLineString>();
        for (const Run& run : runs) {
            auto line = std::make_unique<OGRLineString>();
            FillPath(*line, vertices, measures, run, false);
            multi->addGeometryDirectly(line.release());
        }
        return multi;
    }
    case kavoGeometryPolygon:
        return PolygonOf(vertices, measures, breaks);
    case kavoGeometryEnvelope: {
        auto polygon = std::make_unique<OGRPolygon>();
        // An envelope is held as two opposite corners, so (1,2) and (5,6) become the ring (1,2),
        // (5,2), (5,6), (1,6), which RingOfRun closes. With any other count of vertices the
        // polygon stays empty.
        if (vertices.size() == 2) {
            const std::vector<Vertex> corners = {vertices[0], Vertex(vertices[1].x(), vertices[0].y()), vertices[1],
                                                 Vertex(vertices[0].x(), vertices[1].y())};
            // The corners are made up here and the shape's Z and M lists have no entries to match
            // all four, so empty measures are passed.
            polygon->addRingDirectly(RingOfRun(corners, VertexMeasures{}, Run{0, 4}).release());
        }
        return polygon;
    }
    case kavoGeometryMultiPatch: {
        auto surface = std::make_unique<OGRPolyhedralSurface>();
        for (const Run& run : runs) {
            OGRPolygon patch;
            patch.addRingDirectly(RingOfRun(vertices, measures, run).release());
            if (surface->addGeometry(&patch) != OGRERR_NONE)
                return nullptr;
        }
        return surface;
    }
    default:
        return nullptr;
    }
}

// Gathers a read geometry's vertices for a shape of the type: false when
// the geometry is of another kind.
class Gatherer {
public:
    // The flags come from the whole geometry and hold for each member in it, so that the Z and M
    // lists are either as long as the vertex list or empty.
    Gatherer(kavoGeometryType type, bool hasZ, bool hasM) : type_(type)
    {
        measures_.hasZ = hasZ;
        measures_.hasM = hasM;
    }

    // Walks collections by recursion, with Members calling back here for each member, and appends
    // to one flat list. On false the lists may already hold part of the geometry, so the caller
    // must drop the gatherer.
    bool Gather(const OGRGeometry& geometry)
    {
        switch (wkbFlatten(geometry.getGeometryType())) {
        case wkbPoint:
            if (type_ != kavoGeometryPoint && type_ != kavoGeometryMultipoint)
                return false;
            if (!geometry.IsEmpty())
                Add(*geometry.toPoint());
            return vertices_.size() <= 1 || type_ == kavoGeometryMultipoint;
        case wkbMultiPoint:
            return type_ == kavoGeometryMultipoint && Members(*geometry.toGeometryCollection());
        case wkbLineString:
            if (type_ != kavoGeometryPolyline)
                return false;
            AddPath(*geometry.toLineString(), false);
            return true;
        case wkbMultiLineString:
            return type_ == kavoGeometryPolyline && Members(*geometry.toGeometryCollection());
        case wkbPolygon:
        case wkbTriangle:
            if (type_ != kavoGeometryPolygon && type_ != kavoGeometryMultiPatch)
                return false;
            // Outer rings and holes are listed alike, in their order and with their turn
            // unchanged; PolygonOf later tells them apart by that turn.
            for (const OGRLinearRing* ring : *geometry.toPolygon())
                AddPath(*ring, true);
            return true;
        case wkbMultiPolygon:
            return (type_ == kavoGeometryPolygon || type_ == kavoGeometryMultiPatch) &&
                   Members(*geometry.toGeometryCollection());
        case wkbPolyhedralSurface:
        case wkbTIN:
            if (type_ != kavoGeometryMultiPatch)
                return false;
            for (const OGRPolygon* patch : *geometry.toPolyhedralSurface())
                if (!Gather(*patch))
                    return false;
            return true;
        default:
            return false;
        }
    }

    std::vector<Vertex> vertices_;
    std::vector<LONG> breaks_;
    VertexMeasures measures_;

private:
    bool Members(const OGRGeometryCollection& collection)
    {
        for (const OGRGeometry* member : collection)
            if (!Gather(*member))
                return false;
        return true;
    }
    void Add(const OGRPoint& point)
    {
        vertices_.emplace_back(point.getX(), point.getY());
        if (measures_.hasZ)
            measures_.zs.push_back(point.getZ());
        if (measures_.hasM)
            measures_.ms.push_back(point.getM());
    }
    // A path or ring begins a part; a ring's closing vertex is left out.
    void AddPath(const OGRSimpleCurve& path, bool ring)
    {
        int count = path.getNumPoints();
        // Just x and y are compared, so a closing vertex with another Z or M is dropped as well. A
        // closed square of five points leaves four, while a ring of a single point is kept.
        if (ring && count > 1 && path.getX(0) == path.getX(count - 1) && path.getY(0) == path.getY(count - 1))
            --count;
        if (count <= 0)
            return;
        // A break is noted ahead of each part but the first, as RunsOf expects: rings of 4 and 3
        // vertices leave breaks {4}. Paths without points have returned before this, so no part is
        // empty.
        if (!vertices_.empty())
            breaks_.push_back(static_cast<LONG>(vertices_.size()));
        OGRPoint point;
        for (int i = 0; i < count; ++i) {
            path.getPoint(i, &point);
            Add(point);
        }
    }

    kavoGeometryType type_;
};

// WKB parsed, curves made straight segments.
HRESULT ParseWkb(const BYTE* bytes, std::size_t size, GeometryPtr& geometry, std::size_t& consumed)
{
    RETURN_HR_IF(E_INVALIDARG, !bytes || size == 0);
    OGRGeometry* made = nullptr;
    RETURN_HR_IF(E_INVALIDARG, OGRGeometryFactory::createFromWkb(bytes, nullptr, &made, size, wkbVariantIso,
                                                                 consumed) != OGRERR_NONE);
    geometry.reset(made);
    RETURN_HR_IF_NULL(E_INVALIDARG, geometry);
    // getLinearGeometry makes a new geometry, and reset destroys the curved one once that has been
    // built. `consumed` still counts the bytes of the WKB as it came.
    if (geometry->hasCurveGeometry(TRUE))
        geometry.reset(geometry->getLinearGeometry());
    RETURN_HR_IF_NULL(E_INVALIDARG, geometry);
    return S_OK;
}

// Reads little-endian WKB, never past its end.
class WkbScan {
public:
    WkbScan(const BYTE* bytes, std::size_t size) noexcept : bytes_(bytes), size_(size) {}

    bool AtEnd() const noexcept { return position_ == size_; }
    // A geometry's header: little-endian order and an ISO type code, as
    // its base type, its count of coordinates a point and whether they hold
    // Z and M.
    bool Header(std::uint32_t& base, std::size_t& dimensions, bool& hasZ, bool& hasM) noexcept
    {
        std::uint32_t code = 0;
        // The five bytes are the order mark and the four of the type code. position_ never passes
        // size_, so the subtraction cannot wrap round.
        if (size_ - position_ < 5 || bytes_[position_] != 1)
            return false;
        ++position_;
        if (!Count(code) || code >= 4000)
            return false;
        // ISO codes add 1000 to the base type for Z, 2000 for M and 3000 for both. Code 3003 is a
        // polygon with Z and M, so base 3 and four coordinates a point; 2002 is a line string with
        // M and has three.
        base = code % 1000;
        hasZ = code / 1000 == 1 || code / 1000 == 3;
        hasM = code / 1000 >= 2;
        dimensions = 2 + (hasZ ? 1 : 0) + (hasM ? 1 : 0);
        return true;
    }
    bool Count(std::uint32_t& count) noexcept
    {
        if (size_ - position_ < 4)
            return false;
        count = 0;
        for (std::size_t i = 0; i < 4; ++i)
            count |= static_cast<std::uint32_t>(bytes_[position_ + i]) << (8 * i);
        position_ += 4;
        return true;
    }
    // count points of finite coordinates; start is where they begin.
    bool Points(std::size_t count, std::size_t dimensions, const BYTE*& start) noexcept
    {
        const std::size_t width = 8 * dimensions;
        // Dividing what is left avoids the overflow that count * width could run into with a huge
        // count. 100 bytes left at a width of 16 hold 6 points, so a count of 7 fails.
        if ((size_ - position_) / width < count)
            return false;
        start = bytes_ + position_;
        // OGR writes an empty point with NaN coordinates; such a point fails here and is left to
        // the general reader that MakeShapeOfWkb turns to next.
        for (std::size_t i = 0; i < count * dimensions; ++i)
            if (!std::isfinite(Coordinate(start, i)))
                return false;
        position_ += count * width;
        return true;
    }
    static double Coordinate(const BYTE* start, std::size_t i) noexcept
    {
        double value = 0;
        // The coordinates can start at any byte offset, so they are copied out rather than read
        // through a double pointer. The copy keeps the byte order, which is why IsShapeFormWkb
        // gives up on hosts that are not little-endian.
        std::memcpy(&value, start + 8 * i, sizeof value);
        return value;
    }

private:
    const BYTE* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A closed ring's turn, as the polygon writer above takes it: twice its
// signed area without the closing point, at least 0 counter-clockwise.
bool RingTurnsLeft(const BYTE* start, std::size_t count, std::size_t dimensions) noexcept
{
    double sum = 0;
    // count must be at least 1 or this wraps round; IsPolygonForm has refused rings of fewer than
    // two points before the call. With five points the sum runs over four, point 3 joining back to
    // point 0.
    const std::size_t open = count - 1;
    for (std::size_t i = 0; i < open; ++i) {
        const std::size_t j = i + 1 < open ? i + 1 : 0;
        const double ax = WkbScan::Coordinate(start, i * dimensions);
        const double ay = WkbScan::Coordinate(start, i * dimensions + 1);
        const double bx = WkbScan::Coordinate(start, j * dimensions);
        const double by = WkbScan::Coordinate(start, j * dimensions + 1);
        sum += ax * by - bx * ay;
    }
    return sum >= 0;
}

// A polygon's rings: each of at least two points, its last the same bytes
// as its first (a shape drops it and writes the first again), and the ones
// after the first turning against it (so that the rings stay one polygon).
bool IsPolygonForm(WkbScan& scan, std::size_t dimensions) noexcept
{
    std::uint32_t rings = 0;
    if (!scan.Count(rings) || rings == 0)
        return false;
    bool outerTurnsLeft = false;
    std::size_t vertices = 0;
    for (std::uint32_t r = 0; r < rings; ++r) {
        std::uint32_t count = 0;
        const BYTE* start = nullptr;
        if (!scan.Count(count) || count < 2 || !scan.Points(count, dimensions, start))
            return false;
        const std::size_t width = 8 * dimensions;
        // Bytes are compared, not numbers, so Z and M must match too, and 0.0 against -0.0 counts
        // as not closed.
        if (std::memcmp(start, start + (count - 1) * width, width) != 0)
            return false;
        vertices += count - 1;
        if (vertices > static_cast<std::size_t>(kMaxShapeVertices))
            return false;
        const bool turnsLeft = RingTurnsLeft(start, count, dimensions);
        // Sums of 8, -2 and -3 pass; 8 and 2 fail, as PolygonOf would begin a second polygon at
        // the second ring.
        if (r == 0)
            outerTurnsLeft = turnsLeft;
        else if (turnsLeft == outerTurnsLeft)
            return false;
    }
    return true;
}

} // namespace

// Tells whether the bytes are a single point, line string or polygon that can be copied into a
// shape without OGR. False is no error: it leaves the bytes to the general reader. Bytes left over
// after the geometry also give false.
bool IsShapeFormWkb(const BYTE* bytes, std::size_t size, kavoGeometryType& kind) noexcept
{
    kind = kavoGeometryNull;
    if constexpr (std::endian::native != std::endian::little)
        return false;
    if (!bytes)
        return false;
    WkbScan scan(bytes, size);
    std::uint32_t base = 0;
    std::size_t dimensions = 0;
    bool hasZ = false;
    bool hasM = false;
    if (!scan.Header(base, dimensions, hasZ, hasM))
        return false;
    const BYTE* start = nullptr;
    std::uint32_t count = 0;
    bool form = false;
    switch (base) {
    case wkbPoint:
        form = scan.Points(1, dimensions, start);
        kind = kavoGeometryPoint;
        break;
    case wkbLineString:
        form = scan.Count(count) && count <= static_cast<std::uint32_t>(kMaxShapeVertices) &&
               scan.Points(count, dimensions, start);
        kind = kavoGeometryPolyline;
        break;
    case wkbPolygon:
        form = IsPolygonForm(scan, dimensions);
        kind = kavoGeometryPolygon;
        break;
    default:
        break;
    }
    if (form && scan.AtEnd())
        return true;
    kind = kavoGeometryNull;
    return false;
}

// Expects a flattened type: 1001, a point with Z, would come out as kavoGeometryNull. Curve types
// are mapped to the kind their straight segments will have.
kavoGeometryType ShapeKindOfWkb(int flatType) noexcept
{
    switch (flatType) {
    case wkbPoint:
        return kavoGeometryPoint;
    case wkbMultiPoint:
        return kavoGeometryMultipoint;
    case wkbLineString:
    case wkbMultiLineString:
    case wkbCircularString:
    case wkbCompoundCurve:
    case wkbMultiCurve:
        return kavoGeometryPolyline;
    case wkbPolygon:
    case wkbMultiPolygon:
    case wkbCurvePolygon:
    case wkbMultiSurface:
    case wkbTriangle:
        return kavoGeometryPolygon;
    case wkbPolyhedralSurface:
    case wkbTIN:
        return kavoGeometryMultiPatch;
    default:
        return kavoGeometryNull;
    }
}

// S_FALSE, with `shape` left cleared, means that the bytes were not handled here, rather than that
// they are bad.
HRESULT MakeShapeOfFormWkb(const BYTE* bytes, std::size_t size, ISpatialReference* spatialReference,
                           IGeometry** shape)
{
    CLEAR_OUT_OR_RETURN(shape);
    kavoGeometryType kind = kavoGeometryNull;
    if (!IsShapeFormWkb(bytes, size, kind))
        return S_FALSE;
    return kavo::Boundary([&]() -> HRESULT {
        WkbScan scan(bytes, size);
        std::uint32_t base = 0;
        std::size_t dimensions = 0;
        VertexMeasures measures;
        scan.Header(base, dimensions, measures.hasZ, measures.hasM);
        std::vector<Vertex> vertices;
        std::vector<LONG> breaks;
        // The points of a part; the form is checked, so every read holds.
        const auto addPart = [&](std::size_t count, std::size_t kept) {
            const BYTE* start = nullptr;
            // The scan moves past all `count` points although just `kept` of them are copied, so a
            // ring's closing point is skipped and the next ring's count is read from the right
            // place.
            scan.Points(count, dimensions, start);
            if (!vertices.empty())
                breaks.push_back(static_cast<LONG>(vertices.size()));
            for (std::size_t i = 0; i < kept; ++i) {
                const std::size_t at = i * dimensions;
                vertices.emplace_back(WkbScan::Coordinate(start, at), WkbScan::Coordinate(start, at + 1));
                if (measures.hasZ)
                    measures.zs.push_back(WkbScan::Coordinate(start, at + 2));
                // M comes after Z where there is one: at offset 3 in a point of four coordinates,
                // at offset 2 in one of x, y and M.
                if (measures.hasM)
                    measures.ms.push_back(WkbScan::Coordinate(start, at + 2 + (measures.hasZ ? 1 : 0)));
            }
        };
        std::uint32_t count = 0;
        switch (base) {
        case wkbPoint:
            addPart(1, 1);
            break;
        case wkbLineString:
            scan.Count(count);
            // An empty line takes its kind from where it is read.
            if (count == 0)
                return S_FALSE;
            vertices.reserve(count);
            addPart(count, count);
            break;
        default: {
            std::uint32_t rings = 0;
            scan.Count(rings);
            for (std::uint32_t r = 0; r < rings; ++r) {
                scan.Count(count);
                // A ring's closing point is left out.
                addPart(count, count - 1);
            }
            break;
        }
        }
        return MakeShape(kind, std::move(vertices), std::move(breaks), std::move(measures), spatialReference, shape);
    });
}

HRESULT MakeShapeOfWkb(const BYTE* bytes, std::size_t size, ISpatialReference* spatialReference, IGeometry** shape)
{
    CLEAR_OUT_OR_RETURN(shape);
    if (const HRESULT made = MakeShapeOfFormWkb(bytes, size, spatialReference, shape); made != S_FALSE)
        return made;
    return kavo::Boundary([&]() -> HRESULT {
        GeometryPtr geometry;
        std::size_t consumed = 0;
        RETURN_IF_FAILED(ParseWkb(bytes, size, geometry, consumed));
        const kavoGeometryType type = ShapeKindOfWkb(wkbFlatten(geometry->getGeometryType()));
        RETURN_HR_IF(E_INVALIDARG, type == kavoGeometryNull);
        Gatherer gatherer(type, geometry->Is3D() != FALSE, geometry->IsMeasured() != FALSE);
        RETURN_HR_IF(E_INVALIDARG, !gatherer.Gather(*geometry));
        return MakeShape(type, std::move(gatherer.vertices_), std::move(gatherer.breaks_),
                         std::move(gatherer.measures_), spatialReference, shape);
    });
}

HRESULT WkbOfShape(kavoGeometryType type, const std::vector<Vertex>& vertices, const std::vector<LONG>& breaks,
                   const VertexMeasures& measures, std::vector<BYTE>& wkb)
{
    const GeometryPtr geometry = GeometryOf(type, vertices, breaks, measures);
    RETURN_HR_IF_NULL(E_INVALIDARG, geometry);
    // An empty shape still carries its awareness.
    if (measures.hasZ)
        geometry->set3D(TRUE);
    if (measures.hasM)
        geometry->setMeasured(TRUE);
    // The size must be taken after the Z and M flags are set, since each adds 8 bytes a point: a
    // flat point takes 21 bytes, one with Z 29. exportToWkb writes straight into the buffer and
    // relies on it being that large.
    wkb.resize(geometry->WkbSize());
    RETURN_HR_IF(E_FAIL, geometry->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso) != OGRERR_NONE);
    return S_OK;
}

// Unlike MakeShapeOfWkb, the caller names the kind, and a geometry of another kind fails. On
// failure `read` is 0 and the vertices, breaks and measures keep their old values.
HRESULT ShapeOfWkb(kavoGeometryType type, const BYTE* bytes, std::size_t size, std::size_t& read,
                   std::vector<Vertex>& vertices, std::vector<LONG>& breaks, VertexMeasures& measures)
{
    read = 0;
    GeometryPtr geometry;
    std::size_t consumed = 0;
    RETURN_IF_FAILED(ParseWkb(bytes, size, geometry, consumed));

    // An envelope can be read from a geometry of any kind, as the box round it in x and y. The
    // polygon that GeometryOf writes for the corners (1,2) and (5,6) gives the same two corners
    // back. An empty geometry leaves no vertices.
    if (type == kavoGeometryEnvelope) {
        vertices.clear();
        breaks.clear();
        measures = VertexMeasures{};
        if (!geometry->IsEmpty()) {
            OGREnvelope box;
            geometry->getEnvelope(&box);
            vertices = {Vertex(box.MinX, box.MinY), Vertex(box.MaxX, box.MaxY)};
        }
        read = consumed;
        return S_OK;
    }
    Gatherer gatherer(type, geometry->Is3D() != FALSE, geometry->IsMeasured() != FALSE);
    RETURN_HR_IF(E_INVALIDARG, !gatherer.Gather(*geometry));
    vertices = std::move(gatherer.vertices_);
    breaks = std::move(gatherer.breaks_);
    measures = std::move(gatherer.measures_);
    // The count of bytes taken lets a caller go on with what follows the geometry in the same
    // buffer.
    read = consumed;
    return S_OK;
}

} // namespace platform::geometry
