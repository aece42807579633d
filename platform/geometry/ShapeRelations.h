// Inside the geometry stand-in: how shapes meet. A shape is read as its
// linework (a polyline's paths, a polygon's rings closed, an envelope's
// four sides), its areas (a polygon's rings, an envelope's box) and its
// lone points (a point's or a multipoint's vertices); Boost.Geometry
// relates them.
#pragma once

#include "geometry/ShapeParts.h"

#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>

#include <vector>

namespace platform::geometry {

using Paths = boost::geometry::model::multi_linestring<Path>;
using Points = boost::geometry::model::multi_point<Vertex>;
using Areas = boost::geometry::model::multi_polygon<Ring>;

struct Linework {
    Paths paths;
    Areas areas;
    Points points;
    bool Empty() const { return paths.empty() && areas.empty() && points.empty(); }
};

// The linework of any shape of the library; an empty shape gives nothing.
// E_INVALIDARG for an object that is no shape.
HRESULT ReadLinework(IGeometry* shape, Linework& linework);

// Whether the shapes share no point (areas count with their insides).
bool Disjoint(const Linework& a, const Linework& b);
// The points where the linework and lone points of the two meet, each once.
Points MeetingPoints(const Linework& a, const Linework& b);
// The stretches of linework the two share.
Paths SharedLines(const Linework& a, const Linework& b);

// The nearest point of the paths to the query: its coordinates, distance,
// the path and the segment it lies on, and whether the query is right of
// that segment. False when there are no segments.
struct NearestHit {
    Vertex point;
    double distance = 0;
    LONG part = -1;
    LONG segment = -1;
    bool rightSide = false;
};
bool NearestOnPaths(const Paths& paths, const Vertex& query, NearestHit& hit);

// The shapes' relation faces, shared by the shape classes.
HRESULT DisjointOf(IGeometry* self, IGeometry* other, VARIANT_BOOL* disjoint);
HRESULT IntersectOf(IGeometry* self, IGeometry* other, LONG dimension, IGeometry** result);
HRESULT HitTestOf(IGeometry* self, IPoint* query, double searchRadius, LONG part, IPoint* hitPoint,
                  double* hitDistance, LONG* hitPart, LONG* hitSegment, VARIANT_BOOL* rightSide, VARIANT_BOOL* hit);

} // namespace platform::geometry
