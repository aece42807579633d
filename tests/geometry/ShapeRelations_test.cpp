// How polylines and polygons meet other shapes: the disjoint test, the
// intersection by dimension and the hit test.
#include "geometry/Geometry.h"

#include "com/com.h"
#include "oxbase/OxCreateInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// A shape of the class whose parts are the lists of vertices given.
ComPtr<IGeometry> Shape(REFCLSID clsid, std::initializer_list<std::initializer_list<std::pair<double, double>>> parts)
{
    ComPtr<IPointCollection> points;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, points));
    // BeginPart is called between parts and not before the first, which the first vertex opens by
    // itself.
    bool first = true;
    for (const auto& part : parts) {
        if (!first)
            QueryAs<IGeometryCollection>(points.get())->BeginPart();
        first = false;
        for (const auto& [x, y] : part)
            points->AddPointCoords(x, y);
    }
    return QueryAs<IGeometry>(points.get());
}

bool Disjoint(IGeometry* a, IGeometry* b)
{
    VARIANT_BOOL disjoint = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IRelationalOperator>(a)->Disjoint(b, &disjoint));
    return disjoint != VARIANT_FALSE;
}

// The count is of vertices in the result, not of pieces, so one shared segment counts as 2.
LONG Meeting(IGeometry* a, IGeometry* b, LONG dimension)
{
    ComPtr<IGeometry> result;
    EXPECT_EQ(S_OK, QueryAs<IIntersectByDimension>(a)->Intersect(b, dimension, result.put()));
    LONG count = 0;
    // The result is used without a null check: shapes that do not meet must still give a result
    // object, one with no vertices.
    QueryAs<IPointCollection>(result.get())->get_PointCount(&count);
    return count;
}

TEST(ShapeRelationsTest, DisjointAndMeetingByDimension)
{
    // The line runs along y = 0 from x = 0 to 10. One path starts at its end, one covers its
    // second half and goes on, one runs parallel a unit above. The square surrounds them all, and
    // the small triangle lies in the square above the line.
    const auto line = Shape(CLSID_Polyline, {{{0, 0}, {10, 0}}});
    const auto touching = Shape(CLSID_Polyline, {{{10, 0}, {10, 5}}});
    const auto overlapping = Shape(CLSID_Polyline, {{{5, 0}, {15, 0}}});
    const auto apart = Shape(CLSID_Polyline, {{{0, 1}, {10, 1}}});
    const auto square = Shape(CLSID_Polygon, {{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}});
    const auto inner = Shape(CLSID_Polygon, {{{2, 2}, {3, 2}, {3, 3}}});
    // A single shared end point is enough for two shapes not to be disjoint.
    EXPECT_FALSE(Disjoint(line.get(), touching.get()));
    EXPECT_TRUE(Disjoint(line.get(), apart.get()));
    EXPECT_FALSE(Disjoint(line.get(), square.get())); // inside the square
    // The triangle does not touch the square's outline, so this holds just because a polygon's
    // interior counts as part of it.
    EXPECT_FALSE(Disjoint(square.get(), inner.get()));
    EXPECT_TRUE(Disjoint(inner.get(), line.get()));

    EXPECT_EQ(1, Meeting(line.get(), touching.get(), kavoIntersectPoints));
    // The same pair gives one point at the lower dimension and nothing here, since a touch has no
    // length.
    EXPECT_EQ(0, Meeting(line.get(), touching.get(), kavoIntersectLines));
    // The shared stretch runs from (5, 0) to (10, 0), hence two vertices.
    EXPECT_EQ(2, Meeting(line.get(), overlapping.get(), kavoIntersectLines));
    EXPECT_EQ(0, Meeting(line.get(), apart.get(), kavoIntersectPoints));
    ComPtr<IGeometry> none;
    EXPECT_EQ(E_INVALIDARG, QueryAs<IIntersectByDimension>(line.get())->Intersect(apart.get(), 3, none.put()));
}

// The nearest point of the paths within the radius; a polygon's ring
// closes. Only the boundary part code is answered.
TEST(ShapeRelationsTest, HitTestFindsTheNearestBoundaryPoint)
{
    const auto line = Shape(CLSID_Polyline, {{{0, 0}, {10, 0}}, {{20, 0}, {20, 10}}});
    // Three vertices and three segments: 0 and 1 join the vertices as given, and 2 is the closing
    // one from (10, 10) back to (0, 0).
    const auto ring = Shape(CLSID_Polygon, {{{0, 0}, {10, 0}, {10, 10}}});
    ComPtr<IPoint> query;
    ComPtr<IPoint> hitPoint;
    ASSERT_EQ(S_OK, OxCreateInstance(MakeGuid("{00A5CB41-52DA-11D0-A8F2-00608C85EDE5}"), query));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Point, hitPoint));
    // For a miss the call must give distance 0 and -1 for part and segment. The segment is counted
    // within its part: the first segment of the second path is 0 again.
    struct Case {
        IGeometry* shape;
        double x, y, radius;
        bool hit;
        double distance, hitX, hitY;
        LONG part, segment;
    } cases[] = {
        {line.get(), 5, 1, 2, true, 1, 5, 0, 0, 0},
        {line.get(), 19, 5, 2, true, 1, 20, 5, 1, 0},
        {line.get(), 15, 5, 2, false, 0, 0, 0, -1, -1},
        {line.get(), 12, 0, 2, true, 2, 10, 0, 0, 0}, // exactly at the radius
        {ring.get(), 4, 5, 1, true, std::sqrt(0.5), 4.5, 4.5, 0, 2},
    };
    // At (19, 5) the second path is 1 away, so the hit is (20, 5) in part 1. At (15, 5) the
    // nearest path is 5 away, beyond the radius of 2. For the ring, (4, 5) falls on the closing
    // segment at (4.5, 4.5), and the distance is the root of 0.5 * 0.5 + 0.5 * 0.5, about 0.707.
    for (const Case& c : cases) {
        query->PutCoords(c.x, c.y);
        // The distance starts at -1 and the indexes at 0, values that a miss must overwrite with 0
        // and -1; a call that left them alone would fail the checks.
        double distance = -1;
        LONG part = 0, segment = 0;
        VARIANT_BOOL right = VARIANT_FALSE, hit = VARIANT_FALSE;
        ASSERT_EQ(S_OK, QueryAs<IHitTest>(c.shape)->HitTest(query.get(), c.radius, kavoHitBoundary, hitPoint.get(),
                                                            &distance, &part, &segment, &right, &hit));
        EXPECT_EQ(c.hit, hit != VARIANT_FALSE) << c.x << " " << c.y;
        EXPECT_NEAR(c.distance, distance, 1e-12);
        EXPECT_EQ(c.part, part);
        EXPECT_EQ(c.segment, segment);
        // On a miss the contents of the hit point are left open; the point is shared by all cases
        // and may still hold an earlier hit.
        if (c.hit) {
            double x = 0, y = 0;
            hitPoint->get_X(&x);
            hitPoint->get_Y(&y);
            EXPECT_NEAR(c.hitX, x, 1e-12);
            EXPECT_NEAR(c.hitY, y, 1e-12);
        }
    }
    double distance = 0;
    LONG part = 0, segment = 0;
    VARIANT_BOOL right = VARIANT_FALSE, hit = VARIANT_FALSE;
    EXPECT_EQ(E_INVALIDARG, QueryAs<IHitTest>(line.get())->HitTest(query.get(), 1, 1, hitPoint.get(), &distance, &part,
                                                                  &segment, &right, &hit));
}

} // namespace
