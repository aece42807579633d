// The shapes' byte form: each of the six kinds written as ISO WKB that OGR
// reads as the same geometry, read back equal, and bytes that are short,
// of another kind or of another form refused with the shape kept.
#include "geometry/Geometry.h"
#include "geometry/ShapeExport.h"

#include "com/com.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"

#include <ogr_api.h>
#include <ogr_geometry.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

template <class I>
ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<I> made;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, made));
    return made;
}

// A shape of the class with parts of (x, y) vertices.
ComPtr<IGeometry> Parts(REFCLSID clsid, std::vector<std::vector<std::pair<double, double>>> parts)
{
    // BeginPart runs before the first part too. On a shape without vertices it must not leave an
    // empty part behind: the "one path" case has to come out as a LINESTRING, not as a
    // MULTILINESTRING. Rings are given open, without repeating their first vertex.
    auto shape = Make<IPointCollection>(clsid);
    for (const auto& part : parts) {
        EXPECT_EQ(S_OK, shape.query<IGeometryCollection>()->BeginPart());
        for (const auto& [x, y] : part)
            EXPECT_EQ(S_OK, shape->AddPointCoords(x, y));
    }
    return shape.query<IGeometry>();
}

// The size is asked first and the buffer made exactly that long, so the export has to accept a
// buffer with nothing to spare. The written count starts at -1 to show that the call sets it, and
// must agree with the size announced.
std::vector<BYTE> Export(IGeometry* shape)
{
    auto bytes = QueryAs<IShapeExport>(shape);
    EXPECT_TRUE(bytes);
    LONG size = 0;
    EXPECT_EQ(S_OK, bytes->get_ExportSize(kWkbExportFlags, &size));
    std::vector<BYTE> wkb(static_cast<std::size_t>(size));
    LONG written = -1;
    EXPECT_EQ(S_OK, bytes->ExportShape(kWkbExportFlags, size, wkb.data(), &written));
    EXPECT_EQ(size, written);
    return wkb;
}

// Lets OGR, an independent reader, say what the bytes mean. Bytes it cannot read give an empty
// string, which matches none of the expected texts.
std::string WktOf(const std::vector<BYTE>& wkb)
{
    OGRGeometry* geometry = nullptr;
    EXPECT_EQ(OGRERR_NONE, OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &geometry, wkb.size()));
    if (!geometry)
        return {};
    OGRWktOptions options;
    // The ISO variant spells out the dimensions, as in POINT ZM (1 2 3 4); without it the text
    // would not show which of the extra values is M.
    options.variant = wkbVariantIso;
    const std::string wkt = geometry->exportToWkt(options);
    // createFromWkb hands the geometry over to the caller, so it is deleted here, after the text
    // has been taken from it.
    delete geometry;
    return wkt;
}

bool Equal(IGeometry* a, IGeometry* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal == VARIANT_TRUE;
}

// The shape is held as a function, not as an object, so it is built inside the loop where
// SCOPED_TRACE adds the case's name to a failure while building. The class identifier is that of
// the shape the bytes are read back into.
struct Case {
    const char* name;
    CLSID clsid;
    std::function<ComPtr<IGeometry>()> make;
    const char* wkt;
};

TEST(GeometryBytesTest, EveryKindWritesWkbOgrReadsAndReadsItBackEqual)
{
    // The number and layout of the parts decide the kind written. One path gives a LINESTRING and
    // two a MULTILINESTRING; a ring inside another, wound the other way, becomes its hole, while
    // two rings apart give a MULTIPOLYGON. Open rings come out closed, so a triangle has four
    // vertices in the text.
    const Case cases[] = {
        {"point", CLSID_Point,
         [] {
             auto point = Make<IPnt>(CLSID_Point);
             EXPECT_EQ(S_OK, point->PutCoords(1, 2));
             return point.query<IGeometry>();
         },
         "POINT (1 2)"},
        {"empty point", CLSID_Point, [] { return Make<IGeometry>(CLSID_Point); }, "POINT EMPTY"},
        {"point with Z and M", CLSID_Point,
         [] {
             auto point = Make<IPnt>(CLSID_Point);
             // The coordinates go in before Z and M, since a point that is still empty refuses
             // them. Awareness is switched on as well, because the text expected carries both
             // dimensions.
             EXPECT_EQ(S_OK, point->PutCoords(1, 2));
             EXPECT_EQ(S_OK, point.query<IZAware>()->put_ZAware(VARIANT_TRUE));
             EXPECT_EQ(S_OK, point.query<IMAware>()->put_MAware(VARIANT_TRUE));
             EXPECT_EQ(S_OK, point.query<IPointZM>()->put_Z(3));
             EXPECT_EQ(S_OK, point.query<IPointZM>()->put_M(4));
             return point.query<IGeometry>();
         },
         "POINT ZM (1 2 3 4)"},
        {"multipoint", CLSID_Multipoint, [] { return Parts(CLSID_Multipoint, {{{1, 2}, {3, 4}}}); },
         "MULTIPOINT ((1 2),(3 4))"},
        {"one path", CLSID_Polyline, [] { return Parts(CLSID_Polyline, {{{0, 0}, {1, 1}, {2, 0}}}); },
         "LINESTRING (0 0,1 1,2 0)"},
        {"two paths", CLSID_Polyline, [] { return Parts(CLSID_Polyline, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}}); },
         "MULTILINESTRING ((0 0,1 1),(2 2,3 3))"},
        {"polygon with a hole", CLSID_Polygon,
         [] { return Parts(CLSID_Polygon, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}}}); },
         "POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2))"},
        {"two polygons", CLSID_Polygon,
         [] { return Parts(CLSID_Polygon, {{{0, 0}, {1, 0}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}}}); },
         "MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))"},
        {"envelope", CLSID_Envelope,
         [] {
             // WKB has no envelope, so the box goes out as a closed ring of five vertices from its
             // lower left corner. Read back into an envelope, that ring must give the same box
             // again.
             auto envelope = Make<IEnvelope>(CLSID_Envelope);
             EXPECT_EQ(S_OK, envelope->PutCoords(1, 2, 3, 4));
             return envelope.query<IGeometry>();
         },
         "POLYGON ((1 2,3 2,3 4,1 4,1 2))"},
        {"multipatch", CLSID_MultiPatch,
         [] {
             auto patches = Make<IPointCollectionZM>(CLSID_MultiPatch);
             // Z awareness is on and M is not; M is passed as NaN, the unset value, and the
             // expected text has Z alone.
             EXPECT_EQ(S_OK, patches.query<IZAware>()->put_ZAware(VARIANT_TRUE));
             EXPECT_EQ(S_OK, patches->AddPointCoordsZM(0, 0, 1, NAN));
             EXPECT_EQ(S_OK, patches->AddPointCoordsZM(1, 0, 2, NAN));
             EXPECT_EQ(S_OK, patches->AddPointCoordsZM(0, 1, 3, NAN));
             // The first patch needs no BeginPart because its first vertex opens it. Without this
             // call the six vertices would be one patch instead of two triangles.
             EXPECT_EQ(S_OK, patches.query<IGeometryCollection>()->BeginPart());
             EXPECT_EQ(S_OK, patches->AddPointCoordsZM(5, 5, 0, NAN));
             EXPECT_EQ(S_OK, patches->AddPointCoordsZM(6, 5, 0, NAN));
             EXPECT_EQ(S_OK, patches->AddPointCoordsZM(6, 6, 0, NAN));
             return patches.query<IGeometry>();
         },
         "POLYHEDRALSURFACE Z (((0 0 1,1 0 2,0 1 3,0 0 1)),((5 5 0,6 5 0,6 6 0,5 5 0)))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComPtr<IGeometry> shape = c.make();
        const std::vector<BYTE> wkb = Export(shape.get());
        EXPECT_EQ(c.wkt, WktOf(wkb));

        // The bytes go into a new, empty shape of the same class, so whatever compares equal
        // afterwards came from the bytes alone.
        auto read = Make<IGeometry>(c.clsid);
        LONG used = -1;
        ASSERT_EQ(S_OK, QueryAs<IShapeExport>(read.get())
                            ->ImportShape(kWkbImportFlags, static_cast<LONG>(wkb.size()), wkb.data(), &used));
        // The import reports how many bytes it took; a whole export must be used up to its last
        // byte.
        EXPECT_EQ(static_cast<LONG>(wkb.size()), used);
        EXPECT_TRUE(Equal(shape.get(), read.get()));
    }
}

TEST(GeometryBytesTest, APointIsItsPinnedWkbAndBadBytesLeaveTheShapeAsItWas)
{
    auto point = Make<IPnt>(CLSID_Point);
    ASSERT_EQ(S_OK, point->PutCoords(1, 2));
    const std::vector<BYTE> wkb = Export(point.query<IGeometry>().get());
    // The bytes themselves are pinned. OGR would also read other spellings of the same point, so
    // the round trip above would not notice a change of layout, but stored data and other readers
    // might.
    const std::vector<BYTE> expected = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40};
    EXPECT_EQ(expected, wkb);

    auto bytes = point.query<IShapeExport>();
    LONG size = 0;
    EXPECT_EQ(E_INVALIDARG, bytes->get_ExportSize(kShapeExportFlags, &size)); // no shape layout for a point
    // One byte less than the export needs: the call must refuse the buffer and not write past its
    // end.
    std::vector<BYTE> small(wkb.size() - 1);
    EXPECT_EQ(E_INVALIDARG, bytes->ExportShape(kWkbExportFlags, static_cast<LONG>(small.size()), small.data(), nullptr));

    auto line = Make<IPointCollection>(CLSID_Polyline);
    ASSERT_EQ(S_OK, line->AddPointCoords(7, 7));
    ASSERT_EQ(S_OK, line->AddPointCoords(8, 8));
    const std::vector<BYTE> lineWkb = Export(line.query<IGeometry>().get());
    // A valid point followed by a stray byte, 22 bytes in all, for the last check of this test.
    std::vector<BYTE> trailing = wkb;
    trailing.push_back(0xAB);
    // The flags are part of the case because one of them passes good bytes under the wrong form.
    struct Bad {
        const char* name;
        LONG flags;
        std::vector<BYTE> bytes;
    };
    // In each of the first three entries a single thing is wrong: a missing last byte, a line
    // offered to a point, and the export flags given to an import. The last entry is nine bytes
    // that are not WKB at all.
    const Bad bad[] = {
        {"cut short", kWkbImportFlags, std::vector<BYTE>(wkb.begin(), wkb.end() - 1)},
        {"another kind", kWkbImportFlags, lineWkb},
        {"another form", kWkbExportFlags, wkb},
        {"no WKB", kWkbImportFlags, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    // One target serves all the cases and holds (5, 6) before the first. The point in the bytes
    // has an X of 1 and the line starts at 7, so an X of 5 after each refusal shows that nothing
    // was taken over.
    auto target = Make<IPnt>(CLSID_Point);
    ASSERT_EQ(S_OK, target->PutCoords(5, 6));
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        LONG used = -1;
        EXPECT_EQ(E_INVALIDARG, target.query<IShapeExport>()->ImportShape(b.flags, static_cast<LONG>(b.bytes.size()),
                                                                           b.bytes.data(), &used));
        // A refusal also resets the count of bytes used, from the -1 set above to 0.
        EXPECT_EQ(0, used);
        double x = 0;
        EXPECT_EQ(S_OK, target->get_X(&x));
        EXPECT_EQ(5, x);
    }
    LONG used = 0;
    ASSERT_EQ(S_OK, target.query<IShapeExport>()->ImportShape(kWkbImportFlags, static_cast<LONG>(trailing.size()),
                                                               trailing.data(), &used));
    EXPECT_EQ(static_cast<LONG>(wkb.size()), used); // the byte after the point is not its
}

TEST(GeometryBytesTest, ACurveReadsAsStraightSegments)
{
    // An arc from (0, 0) over (1, 1) to (2, 0), half a circle given by three points. A polyline
    // has no arcs, so the import has to turn it into straight segments.
    OGRGeometry* arc = nullptr;
    ASSERT_EQ(OGRERR_NONE, OGRGeometryFactory::createFromWkt("CIRCULARSTRING (0 0,1 1,2 0)", nullptr, &arc));
    // exportToWkb is not told the buffer's length and relies on it holding at least WkbSize bytes.
    std::vector<BYTE> wkb(arc->WkbSize());
    ASSERT_EQ(OGRERR_NONE, arc->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso));
    delete arc;
    auto line = Make<IPointCollection>(CLSID_Polyline);
    // The count of bytes used is optional: a null pointer is accepted for it.
    ASSERT_EQ(S_OK, line.query<IShapeExport>()->ImportShape(kWkbImportFlags, static_cast<LONG>(wkb.size()), wkb.data(),
                                                             nullptr));
    LONG count = 0;
    ASSERT_EQ(S_OK, line->get_PointCount(&count));
    // Three vertices would mean that just the arc's defining points were joined; more than three
    // shows that the curve itself was followed.
    EXPECT_GT(count, 3);
}

} // namespace
