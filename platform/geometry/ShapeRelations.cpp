/*
 * Relates two shapes by first reading each through its COM interfaces into a Linework and then
 * handing plain paths, rings and points to Boost.Geometry. ReadLinework does that reading;
 * Disjoint, MeetingPoints, SharedLines and NearestOnPaths then work on the result alone and make
 * no COM calls. The three functions ending in Of are the entry points for the shape classes: they
 * check and reset the outputs, read the shapes, ask one of those workers and turn its answer into
 * an HRESULT with out values. No state is kept between calls.
 */
#include "ShapeRelations.h"

#include "com/com_ptr.h"
#include "com/errors.h"

#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/intersection.hpp>
#include <boost/geometry/algorithms/intersects.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::geometry {
namespace {

namespace bg = boost::geometry;

// The segments of linework, an area's rings closed.
Paths LinesOf(const Linework& shape)
{
    // Paths come first and rings after them, in the order of the areas. HitTestOf hands out an
    // index into this list as the part number, so the order matters.
    Paths lines = shape.paths;
    for (const Ring& area : shape.areas) {
        // Repeating the first vertex turns the closing edge into a real segment. Without it a hit
        // or crossing on the edge from the last vertex back to the first would be missed.
        Path ring(area.outer().begin(), area.outer().end());
        if (!ring.empty())
            ring.push_back(ring.front());
        lines.push_back(std::move(ring));
    }
    return lines;
}

bool SameVertex(const Vertex& a, const Vertex& b) { return a.x() == b.x() && a.y() == b.y(); }

// Compares exactly, without a tolerance, and scans the whole list for each vertex, so the cost
// grows with the square of the number of points found.
void AddOnce(Points& points, const Vertex& v)
{
    for (const Vertex& known : points)
        if (SameVertex(known, v))
            return;
    points.push_back(v);
}

bool OnLines(const Paths& lines, const Vertex& v)
{
    // A path of one vertex has no segment to lie on, so it is compared as a plain point. An empty
    // path matches nothing.
    for (const Path& path : lines)
        if (path.size() >= 2 && bg::covered_by(v, path))
            return true;
        else if (path.size() == 1 && SameVertex(path.front(), v))
            return true;
    return false;
}

bool InAreas(const Areas& areas, const Vertex& v)
{
    for (const Ring& area : areas)
        if (bg::covered_by(v, area))
            return true;
    return false;
}

// Hands the intersection of each pair of segmented paths of the two to the
// visitor, as the output type asks for (points or stretches).
template <class Output, class Visit>
void EachIntersection(const Paths& a, const Paths& b, Visit visit)
{
    // The output is fresh for each pair and is passed by reference, so a visitor may move its
    // contents out, as SharedLines does.
    for (const Path& p : a)
        for (const Path& q : b) {
            if (p.size() < 2 || q.size() < 2)
                continue;
            Output output;
            bg::intersection(p, q, output);
            visit(output);
        }
}

} // namespace

HRESULT ReadLinework(IGeometry* shape, Linework& linework)
{
    // Cleared before the first check, and filled only after the last call that can fail, so a
    // failure leaves the linework empty.
    linework = {};
    RETURN_HR_IF_NULL(E_INVALIDARG, shape);
    VARIANT_BOOL empty = VARIANT_TRUE;
    RETURN_IF_FAILED(shape->get_IsEmpty(&empty));
    if (empty != VARIANT_FALSE)
        return S_OK;
    ShapeCoordinates read;
    RETURN_IF_FAILED(ReadShape(shape, read));
    switch (read.type) {
    case kavoGeometryPoint:
    case kavoGeometryMultipoint:
        linework.points.assign(read.vertices.begin(), read.vertices.end());
        return S_OK;
    case kavoGeometryEnvelope: {
        const Vertex& low = read.vertices[0];
        const Vertex& high = read.vertices[1];
        linework.areas.push_back(RingOfBox(Box(low, high)));
        (void)high;
        return S_OK;
    }
    case kavoGeometryPolyline:
    case kavoGeometryPolygon:
        break;
    default:
        // A multipatch that is not empty is refused here too, as its type has no case above.
        return E_INVALIDARG;
    }
    // A shape without the parts face counts as one part beginning at vertex 0; one with it
    // replaces this list by its own starts.
    std::vector<LONG> starts{0};
    if (auto parts = QueryAs<IGeometryCollection>(shape)) {
        LONG count = 0;
        RETURN_IF_FAILED(parts->get_GeometryCount(&count));
        starts.clear();
        for (LONG i = 0; i < count; ++i) {
            LONG start = 0;
            RETURN_IF_FAILED(parts->QueryPartStart(i, &start));
            starts.push_back(start);
        }
    }
    const auto total = static_cast<LONG>(read.vertices.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The starts come from another object, so they are held within the vertices and in rising
        // order before they are used as offsets. With 7 vertices and starts 0 and 4 the ranges are
        // 0 to 4 and 4 to 7. A part left without vertices is skipped.
        const LONG begin = std::clamp<LONG>(starts[i], 0, total);
        const LONG end = i + 1 < starts.size() ? std::clamp<LONG>(starts[i + 1], begin, total) : total;
        if (begin == end)
            continue;
        if (read.type == kavoGeometryPolyline) {
            linework.paths.emplace_back(read.vertices.begin() + begin, read.vertices.begin() + end);
        } else {
            Ring ring;
            ring.outer().assign(read.vertices.begin() + begin, read.vertices.begin() + end);
            // Gives the ring the winding that its type asks for, whichever way round the vertices
            // were given.
            bg::correct(ring);
            linework.areas.push_back(std::move(ring));
        }
    }
    return S_OK;
}

bool Disjoint(const Linework& a, const Linework& b)
{
    // An empty shape has no point to share, so it is disjoint from everything, another empty shape
    // included.
    if (a.Empty() || b.Empty())
        return true;
    const Paths linesA = LinesOf(a);
    const Paths linesB = LinesOf(b);
    for (const Path& p : linesA)
        for (const Path& q : linesB)
            if (p.size() >= 2 && q.size() >= 2 && bg::intersects(p, q))
                return false;
    // A shape wholly inside an area meets it without their lines crossing.
    const auto inside = [](const Linework& shape, const Paths& lines, const Areas& areas) {
        for (const Vertex& v : shape.points)
            if (InAreas(areas, v) || OnLines(lines, v))
                return true;
        // One vertex of a path is enough. The loop above found no crossing, so a path lies either
        // wholly inside a ring or wholly outside it.
        for (const Path& path : LinesOf(shape))
            if (!path.empty() && InAreas(areas, path.front()))
                return true;
        return false;
    };
    // Asked both ways round, as either shape may be the one that lies within the other.
    return !inside(a, linesB, b.areas) && !inside(b, linesA, a.areas);
}

Points MeetingPoints(const Linework& a, const Linework& b)
{
    // Crossings come first, then lone points. AddOnce is needed because several paths can meet at
    // one vertex and would report it once for each pair.
    Points found;
    const Paths linesA = LinesOf(a);
    const Paths linesB = LinesOf(b);
    EachIntersection<Points>(linesA, linesB, [&](Points& crossings) {
        for (const Vertex& v : crossings)
            AddOnce(found, v);
    });
    for (const Vertex& v : a.points)
        if (OnLines(linesB, v) || std::any_of(b.points.begin(), b.points.end(),
                                              [&](const Vertex& w) { return SameVertex(v, w); }))
            AddOnce(found, v);
    // Only the lines of the first shape are tested here, since pairs of equal lone points were
    // already found in the loop above.
    for (const Vertex& v : b.points)
        if (OnLines(linesA, v))
            AddOnce(found, v);
    return found;
}

Paths SharedLines(const Linework& a, const Linework& b)
{
    Paths shared;
    EachIntersection<Paths>(LinesOf(a), LinesOf(b), [&](Paths& overlap) {
        // A stretch that is a single point is where the two touch, not a
        // line they share.
        for (Path& stretch : overlap)
            if (std::any_of(stretch.begin(), stretch.end(),
                            [&](const Vertex& v) { return !SameVertex(v, stretch.front()); }))
                shared.push_back(std::move(stretch));
    });
    return shared;
}

bool NearestOnPaths(const Paths& paths, const Vertex& query, NearestHit& hit)
{
    bool found = false;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t part = 0; part < paths.size(); ++part) {
        const Path& path = paths[part];
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const double ax = path[i].x(), ay = path[i].y();
            const double dx = path[i + 1].x() - ax, dy = path[i + 1].y() - ay;
            const double length2 = dx * dx + dy * dy;
            // The place of the query's foot along the segment, 0 at its start and 1 at its end,
            // held to that range so that the nearest point stays on the segment. A segment of no
            // length uses its start. From (0,0) to (10,0) with the query (4,-3), t is 40 / 100 =
            // 0.4, the point is (4,0) and the distance 3.
            double t = length2 > 0 ? ((query.x() - ax) * dx + (query.y() - ay) * dy) / length2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const Vertex at(ax + t * dx, ay + t * dy);
            const double distance = std::hypot(query.x() - at.x(), query.y() - at.y());
            // The comparison is strict, so of several segments equally near the first one is kept.
            if (!found || distance < best) {
                found = true;
                best = distance;
                hit.point = at;
                hit.distance = distance;
                hit.part = static_cast<LONG>(part);
                hit.segment = static_cast<LONG>(i);
                // The sign of the cross product tells the side, seen along the segment's
                // direction. In the example above it is 10 * -3 - 0 * 4 = -30, so the query is on
                // the right; a query on the line itself gives 0 and is not.
                hit.rightSide = dx * (query.y() - ay) - dy * (query.x() - ax) < 0;
            }
        }
    }
    return found;
}

HRESULT DisjointOf(IGeometry* self, IGeometry* other, VARIANT_BOOL* disjoint)
{
    RETURN_IF_NULL_OUT(disjoint);
    *disjoint = VARIANT_TRUE;
    // The flag already holds true at this point, so a caller that gets a failure finds "disjoint"
    // in it.
    RETURN_HR_IF_NULL(E_POINTER, other);
    return kavo::Boundary([&]() -> HRESULT {
        Linework mine;
        Linework theirs;
        RETURN_IF_FAILED(ReadLinework(self, mine));
        RETURN_IF_FAILED(ReadLinework(other, theirs));
        return HandOutFlag(Disjoint(mine, theirs), disjoint);
    });
}

HRESULT IntersectOf(IGeometry* self, IGeometry* other, LONG dimension, IGeometry** result)
{
    CLEAR_OUT_OR_RETURN(result);
    RETURN_HR_IF_NULL(E_POINTER, other);
    RETURN_HR_IF(E_INVALIDARG, dimension != kavoIntersectPoints && dimension != kavoIntersectLines);
    return kavo::Boundary([&]() -> HRESULT {
        Linework mine;
        Linework theirs;
        RETURN_IF_FAILED(ReadLinework(self, mine));
        RETURN_IF_FAILED(ReadLinework(other, theirs));
        ComPtr<ISpatialReference> spatialReference;
        // The result takes the spatial reference of the shape asked, not that of the other one.
        RETURN_IF_FAILED(self->get_SpatialReference(spatialReference.put()));
        std::vector<Vertex> vertices;
        std::vector<LONG> breaks;
        if (dimension == kavoIntersectPoints) {
            const Points points = MeetingPoints(mine, theirs);
            vertices.assign(points.begin(), points.end());
            return MakeShape(kavoGeometryMultipoint, std::move(vertices), {}, spatialReference.get(), result);
        }
        for (const Path& stretch : SharedLines(mine, theirs)) {
            // The break is noted before the stretch is added, and the first stretch gets none.
            // Stretches of 2, 3 and 2 vertices give the breaks 2 and 5.
            if (!vertices.empty())
                breaks.push_back(static_cast<LONG>(vertices.size()));
            vertices.insert(vertices.end(), stretch.begin(), stretch.end());
        }
        return MakeShape(kavoGeometryPolyline, std::move(vertices), std::move(breaks), spatialReference.get(),
                         result);
    });
}

HRESULT HitTestOf(IGeometry* self, IPoint* query, double searchRadius, LONG part, IPoint* hitPoint,
                  double* hitDistance, LONG* hitPart, LONG* hitSegment, VARIANT_BOOL* rightSide, VARIANT_BOOL* hit)
{
    RETURN_HR_IF(E_POINTER, !query || !hitPoint || !hitDistance || !hitPart || !hitSegment || !rightSide || !hit);
    *hit = VARIANT_FALSE;
    *rightSide = VARIANT_FALSE;
    *hitDistance = 0;
    *hitPart = -1;
    *hitSegment = -1;
    RETURN_HR_IF(E_INVALIDARG, part != kavoHitBoundary);
    return kavo::Boundary([&]() -> HRESULT {
        double x = 0;
        double y = 0;
        RETURN_IF_FAILED(query->get_X(&x));
        RETURN_IF_FAILED(query->get_Y(&y));
        Linework mine;
        RETURN_IF_FAILED(ReadLinework(self, mine));
        NearestHit nearest;
        // No segment, a query that is not finite and a hit beyond the radius are all answered with
        // S_OK and no hit. The comparison is negated so that a NaN radius also counts as a miss.
        if (!std::isfinite(x) || !std::isfinite(y) || !NearestOnPaths(LinesOf(mine), Vertex(x, y), nearest) ||
            !(nearest.distance <= searchRadius))
            return S_OK;
        // The call that can fail comes before the outputs are written, so a failure leaves them
        // saying that nothing was hit. On a miss the hit point is not touched.
        RETURN_IF_FAILED(hitPoint->PutCoords(nearest.point.x(), nearest.point.y()));
        *hitDistance = nearest.distance;
        *hitPart = nearest.part;
        *hitSegment = nearest.segment;
        *rightSide = nearest.rightSide ? VARIANT_TRUE : VARIANT_FALSE;
        *hit = VARIANT_TRUE;
        return S_OK;
    });
}

} // namespace platform::geometry
