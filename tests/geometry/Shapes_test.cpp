// The geometry shapes: emptiness, validity, measures and containment on
// Boost.Geometry, projection through PROJ on real EPSG systems, copies and
// both persisted forms with their spatial reference.
#include "geometry/Geometry.h"
#include "geometry/ShapeParts.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"

#include "com/com.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Creates an object by class identifier and returns it typed as I. GoogleTest's ASSERT macros
// return void and cannot be used in a function with a result, so a failed creation is only
// recorded here and the caller carries on with whatever made holds.
template <class I>
ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<I> made;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, made));
    return made;
}

// Builds a new factory on each call. Tests that compare pointers later keep the result in a
// variable instead of asking for the same code twice.
ComPtr<ISpatialReference> Epsg(LONG code)
{
    auto factory = Make<ISpatialReferenceFactory>(CLSID_SpatialReferenceFactory);
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, factory->CreateFromCode(code, sr.put()));
    return sr;
}

// Arguments run minimum corner first, then maximum corner. PutCoords does not sort them, so a
// caller that swaps them gets an inverted envelope.
ComPtr<IEnvelope> Box(double xMin, double yMin, double xMax, double yMax)
{
    auto envelope = Make<IEnvelope>(CLSID_Envelope);
    EXPECT_EQ(S_OK, envelope->PutCoords(xMin, yMin, xMax, yMax));
    return envelope;
}

// The point has coordinates but no spatial reference; a test that projects it has to set one
// first, or Project returns E_FAIL.
ComPtr<IPnt> Pnt(double x, double y)
{
    auto point = Make<IPnt>(CLSID_Point);
    EXPECT_EQ(S_OK, point->PutCoords(x, y));
    return point;
}

// Adds the vertices in order as a single part. Polygon rings are given without repeating the first
// vertex: three points are enough for a valid triangle with an area.
ComPtr<IPointCollection> Vertices(REFCLSID clsid, std::initializer_list<std::pair<double, double>> points)
{
    auto shape = Make<IPointCollection>(clsid);
    for (const auto& [x, y] : points)
        EXPECT_EQ(S_OK, shape->AddPointCoords(x, y));
    return shape;
}

// The flag starts as VARIANT_FALSE, so a call that fails without writing it reads as not valid
// besides being recorded as a failure.
bool Valid(IUnknown* shape)
{
    VARIANT_BOOL valid = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IGeometryValidity>(shape)->get_IsValid(&valid));
    return valid == VARIANT_TRUE;
}

// Needed between writing and reading, because both move the same stream position. ASSERT_EQ inside
// a helper leaves only the helper: a failed seek is recorded, but the calling test goes on.
void Rewind(IStream* stream)
{
    LARGE_INTEGER start{};
    ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
}

// The first argument is the shape asked and the second is the one that must lie within it. The
// temporary from QueryAs lives to the end of the full expression, so the raw pointer passed from
// it stays valid during the call.
bool Contains(IUnknown* container, IUnknown* other)
{
    VARIANT_BOOL contains = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IRelationalOperator>(container)->Contains(QueryAs<IGeometry>(other).get(), &contains));
    return contains == VARIANT_TRUE;
}

// Only a is asked to compare itself with b. Where symmetry matters, tests call this twice with the
// arguments exchanged.
bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal == VARIANT_TRUE;
}

TEST(ShapesTest, AnEnvelopeIsEmptyUntilACoordinateIsSetAndKeepsWhatItIsGiven)
{
    auto envelope = Make<IEnvelope>(CLSID_Envelope);
    VARIANT_BOOL empty = VARIANT_FALSE;
    ASSERT_EQ(S_OK, envelope->get_IsEmpty(&empty));
    EXPECT_TRUE(empty);
    double x = 0;
    // Reading a coordinate of an empty envelope succeeds and gives NaN. The variable starts at 0,
    // so a getter that left it untouched would fail the next check.
    ASSERT_EQ(S_OK, envelope->get_XMin(&x));
    EXPECT_TRUE(std::isnan(x));
    EXPECT_FALSE(Valid(envelope.get()));

    // One coordinate is enough to end emptiness; the other three have not been set at this point.
    ASSERT_EQ(S_OK, envelope->put_XMax(5));
    ASSERT_EQ(S_OK, envelope->get_IsEmpty(&empty));
    EXPECT_FALSE(empty);
    // A minimum above its maximum is kept as given, and is not valid.
    ASSERT_EQ(S_OK, envelope->PutCoords(10, 0, 0, 10));
    // Slots follow the QueryCoords order: xMin, yMin, xMax, yMax. Slot 0 must return 10 and slot 2
    // must return 0, which shows that the corners were not swapped into order.
    double box[4] = {};
    ASSERT_EQ(S_OK, envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    EXPECT_EQ(10, box[0]);
    EXPECT_EQ(0, box[2]);
    EXPECT_FALSE(Valid(envelope.get()));
    // Emptying also works from the inverted state and brings back the same answer as a newly made
    // envelope.
    ASSERT_EQ(S_OK, envelope->SetEmpty());
    ASSERT_EQ(S_OK, envelope->get_IsEmpty(&empty));
    EXPECT_TRUE(empty);
}

TEST(ShapesTest, MeasuresAndContainment)
{
    // The sides are 10 and 5, so the area is 10 * 5 = 50 and the length, taken as the perimeter,
    // is 2 * (10 + 5) = 30.
    auto box = Box(0, 0, 10, 5);
    double area = 0;
    double length = 0;
    ASSERT_EQ(S_OK, QueryAs<IArea>(box.get())->get_Area(&area));
    ASSERT_EQ(S_OK, QueryAs<ICurve>(box.get())->get_Length(&length));
    EXPECT_EQ(50, area);
    EXPECT_EQ(30, length);
    EXPECT_TRUE(Contains(box.get(), Pnt(10, 5).get())); // the boundary counts
    EXPECT_FALSE(Contains(box.get(), Pnt(11, 1).get()));
    EXPECT_TRUE(Contains(box.get(), Box(1, 1, 2, 2).get()));

    // A clockwise triangle measures as a counter-clockwise one.
    auto triangle = Vertices(CLSID_Polygon, {{0, 0}, {0, 4}, {4, 0}});
    // Both legs are 4 long, giving 4 * 4 / 2 = 8. In this vertex order the signed shoelace sum
    // gives -8, so a missing orientation correction would show as a negative area.
    ASSERT_EQ(S_OK, QueryAs<IArea>(triangle.get())->get_Area(&area));
    EXPECT_EQ(8, area);
    EXPECT_TRUE(Valid(triangle.get()));
    EXPECT_TRUE(Contains(triangle.get(), Pnt(1, 1).get()));
    // The slanted side is the line x + y = 4. The point (1, 1) sums to 2 and is inside; (3, 3)
    // sums to 6 and is outside, although it lies within the triangle's bounding box.
    EXPECT_FALSE(Contains(triangle.get(), Pnt(3, 3).get()));
    EXPECT_TRUE(Contains(box.get(), triangle.get()));
    EXPECT_FALSE(Contains(triangle.get(), box.get()));

    // The first segment is a 3-4-5 triangle's hypotenuse and the second is 6 long: 5 + 6 = 11. A
    // path is not closed, so no segment back to the start is counted.
    auto path = Vertices(CLSID_Polyline, {{0, 0}, {3, 4}, {3, 10}});
    ASSERT_EQ(S_OK, QueryAs<ICurve>(path.get())->get_Length(&length));
    EXPECT_EQ(11, length);
    EXPECT_TRUE(Contains(box.get(), Vertices(CLSID_Polyline, {{1, 1}, {9, 4}}).get()));

    // A ring that crosses itself, and a path of one vertex, are not valid.
    EXPECT_FALSE(Valid(Vertices(CLSID_Polygon, {{0, 0}, {4, 4}, {4, 0}, {0, 4}}).get()));
    EXPECT_FALSE(Valid(Vertices(CLSID_Polyline, {{1, 1}}).get()));
    // An empty shape contains nothing.
    EXPECT_FALSE(Contains(Make<IEnvelope>(CLSID_Envelope).get(), Pnt(0, 0).get()));
}

TEST(ShapesTest, VertexIndexesOutsideTheListAreRefused)
{
    // With a single vertex, 0 is the only usable index. 1 tests the first position past the end
    // and -1 the signed underflow.
    auto path = Vertices(CLSID_Polyline, {{1, 2}});
    ComPtr<IPnt> point;
    EXPECT_EQ(E_INVALIDARG, path->get_Point(1, point.put()));
    EXPECT_EQ(E_INVALIDARG, path->get_Point(-1, point.put()));
    // A refused get_Point leaves the out pointer null, so nothing has to be released after the
    // error.
    EXPECT_FALSE(point);
    ASSERT_EQ(S_OK, path->get_Point(0, point.put()));
    double y = 0;
    ASSERT_EQ(S_OK, point->get_Y(&y));
    EXPECT_EQ(2, y);
    // A point without coordinates is refused instead of being added as a NaN vertex.
    EXPECT_EQ(E_INVALIDARG, path->AddPoint(Make<IPnt>(CLSID_Point).get())); // an empty point
}

TEST(ShapesTest, EnvelopesProjectEastFirstAndCoverTheProjectedRectangle)
{
    // X is the longitude, 10 to 11 degrees, and y the latitude, 50 to 51, although EPSG defines
    // 4326 with latitude first. If the axes were taken in that order, the projected x would start
    // near 5.57 million metres instead of 1.11 million.
    auto envelope = Box(10, 50, 11, 51);
    ASSERT_EQ(S_OK, envelope->putref_SpatialReference(Epsg(4326).get()));
    auto mercator = Epsg(3857);
    ASSERT_EQ(S_OK, envelope->Project(mercator.get()));
    double box[4] = {};
    ASSERT_EQ(S_OK, envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    EXPECT_NEAR(1113194.9, box[0], 1);
    EXPECT_NEAR(1224514.4, box[2], 1);
    EXPECT_NEAR(6446275.8, box[1], 1);
    EXPECT_NEAR(6621293.7, box[3], 1);
    // Project also replaces the shape's spatial reference with the very object passed in, so this
    // compares pointers and not only definitions.
    ComPtr<ISpatialReference> held;
    ASSERT_EQ(S_OK, envelope->get_SpatialReference(held.put()));
    EXPECT_EQ(mercator.get(), held.get());

    // A point goes the same way; without a spatial reference nothing moves.
    auto point = Pnt(10, 50);
    ASSERT_EQ(S_OK, point->putref_SpatialReference(Epsg(4326).get()));
    ASSERT_EQ(S_OK, point->Project(mercator.get()));
    double x = 0;
    ASSERT_EQ(S_OK, point->get_X(&x));
    // The point is the envelope's lower left corner, so its x must agree with the envelope's own
    // result far more closely than the one metre allowed against the constants above.
    EXPECT_NEAR(box[0], x, 1e-6);
    EXPECT_EQ(E_FAIL, Pnt(1, 1)->Project(mercator.get()));

    // The default (engineering) system has no way to a geodetic one; the
    // shape is unchanged.
    ComPtr<ISpatialReference> unknown;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_UnknownCoordinateSystem, unknown));
    auto local = Box(1, 2, 3, 4);
    ASSERT_EQ(S_OK, local->putref_SpatialReference(unknown.get()));
    // This failure has its own code, distinct from the E_FAIL given when the shape has no spatial
    // reference at all.
    EXPECT_EQ(GEOMETRY_E_NO_TRANSFORMATION, local->Project(mercator.get()));
    ASSERT_EQ(S_OK, local->get_XMin(&x));
    EXPECT_EQ(1, x);
}

TEST(ShapesTest, CopiesAndBothFormsKeepCoordinatesAndSpatialReference)
{
    // 0.1 and 0.2 have no exact binary value, so they exercise the digits that the XML text writes
    // as well as the raw bytes of the stream form.
    auto polygon = Vertices(CLSID_Polygon, {{0.1, 0.2}, {5, 0}, {5, 5}});
    ASSERT_EQ(S_OK, QueryAs<IGeometry>(polygon.get())->putref_SpatialReference(Epsg(32633).get()));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(polygon.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(polygon.get(), copy.get()));
    // Changing the copy must make the two differ. If they shared one vertex list, the new vertex
    // would appear in both and they would still compare equal.
    ASSERT_EQ(S_OK, QueryAs<IPointCollection>(copy.get())->AddPointCoords(0, 5));
    EXPECT_FALSE(Equal(polygon.get(), copy.get()));
    // A polyline with the same vertices is another kind.
    EXPECT_FALSE(Equal(polygon.get(), Vertices(CLSID_Polyline, {{0.1, 0.2}, {5, 0}, {5, 5}}).get()));

    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    // SaveObject puts the class identifier ahead of the shape's own bytes, and LoadObject creates
    // the object from it. That is why no polygon is made here before loading.
    ASSERT_EQ(S_OK, SaveObject(stream.get(), polygon.get()));
    Rewind(stream.get());
    ComPtr<IPointCollection> loaded;
    ASSERT_EQ(S_OK, LoadObject(stream.get(), {CLSID_Polygon}, loaded));
    EXPECT_TRUE(Equal(polygon.get(), loaded.get()));

    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(polygon.get(), L"Shape", xml.put()));
    ComPtr<IPointCollection> read;
    // The caller names only an interface; the class to create comes from the type recorded in the
    // document.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IPointCollection::iid, read.put_void()));
    EXPECT_TRUE(Equal(polygon.get(), read.get()));

    auto envelope = Box(-1.5, 2, 3, 4.25);
    ASSERT_EQ(S_OK, XmlSerializeObject(envelope.get(), L"Shape", xml.put()));
    ComPtr<IEnvelope> envelopeRead;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IEnvelope::iid, envelopeRead.put_void()));
    EXPECT_TRUE(Equal(envelope.get(), envelopeRead.get()));
}

// Envelopes and points hold their few vertices in the shape itself: a
// copy changed, emptied or given a stored form of either kind leaves its
// source as it was, both ways.
TEST(ShapesTest, CopiesOfEnvelopesAndPointsKeepTheirVerticesApartBothWays)
{
    // Returns the XML text of the shape as a snapshot. Comparing text catches a change in anything
    // the shape writes out, without relying on IsEqual.
    const auto wkt = [](IUnknown* shape) {
        BString xml;
        EXPECT_EQ(S_OK, XmlSerializeObject(shape, L"Shape", xml.put()));
        return xml.str();
    };
    // Each maker places its shape by one number, so two calls with different numbers give
    // different shapes of the same kind. For at = 1 the envelope is (1, 1, 3, 4) and the point is
    // (1, 2).
    const struct {
        const char* kind;
        ComPtr<IGeometry> (*make)(double);
    } kinds[] = {
        {"envelope", [](double at) { return Box(at, at, at + 2, at + 3).query<IGeometry>(); }},
        {"point", [](double at) { return Pnt(at, at + 1).query<IGeometry>(); }},
    };
    for (const auto& kind : kinds) {
        // Built at 40 while the sources below are built at 1, so loading its stored form into a
        // shape is sure to change that shape.
        const auto other = kind.make(40);
        ComPtr<IStream> stored;
        ASSERT_EQ(S_OK, CreateMemoryStream(stored.put()));
        // Saved directly through IPersistStream, so the stream starts with the shape's own bytes
        // and can be loaded into an object that already exists.
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(other.get())->Save(stored.get(), FALSE));
        const std::wstring otherXml = wkt(other.get());
        using Change = void (*)(IGeometry*, IStream*, const std::wstring&);
        // Three ways to overwrite a shape in place, given one signature so that a single loop can
        // run them. Each uses only the arguments it needs.
        const Change changes[] = {
            [](IGeometry* shape, IStream*, const std::wstring&) { EXPECT_EQ(S_OK, shape->SetEmpty()); },
            [](IGeometry* shape, IStream* stream, const std::wstring&) {
                // The same stream serves several runs, and each Load leaves the position at the
                // end of what it read, so it goes back to the start every time.
                Rewind(stream);
                EXPECT_EQ(S_OK, QueryAs<IPersistStream>(shape)->Load(stream));
            },
            [](IGeometry* shape, IStream*, const std::wstring& xml) {
                EXPECT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), QueryAs<IXMLSerialize>(shape).get()));
            },
        };
        for (const Change change : changes) {
            // Two kinds, three changes and two directions make twelve runs. The first direction
            // changes the copy and watches the source, the second does the reverse.
            for (const bool intoCopy : {true, false}) {
                // Source and copy are made anew for each run, because the previous change has
                // already altered one of them.
                const auto source = kind.make(1);
                ComPtr<IClone> copy;
                ASSERT_EQ(S_OK, QueryAs<IClone>(source.get())->Clone(copy.put()));
                ASSERT_TRUE(Equal(source.get(), copy.get()));
                const auto target = intoCopy ? QueryAs<IGeometry>(copy.get()) : source;
                const auto kept = intoCopy ? source : QueryAs<IGeometry>(copy.get());
                // Source and copy have just compared equal, so this text describes the state of
                // both before the change.
                const std::wstring before = wkt(kept.get());
                change(target.get(), stored.get(), otherXml);
                EXPECT_EQ(before, wkt(kept.get())) << kind.kind << intoCopy;
                // Checks that the change took effect. Without this, a change that did nothing
                // would pass the check on the kept shape.
                EXPECT_NE(before, wkt(target.get())) << kind.kind << intoCopy;
            }
        }
    }
}

TEST(ShapesTest, StoredFormsFromOutsideAreRefusedWhenMalformed)
{
    // Half an envelope, an unpaired vertex, a spatial reference of a class
    // that is none.
    const wchar_t* texts[] = {
        L"<S xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:type='Envelope'><XMin>1</XMin></S>",
        L"<S xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:type='Polygon'><X>1</X><Y>2</Y><X>3</X></S>",
        (L"<S xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:type='Point'><X>1</X><Y>2</Y>"
         L"<SpatialReference xsi:type='Polygon'/></S>"),
        // A Z before any vertex, two for one vertex.
        (L"<S xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:type='Polyline'><ZAware>true</ZAware>"
         L"<Z>1</Z><X>1</X><Y>2</Y></S>"),
        (L"<S xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:type='Polyline'><ZAware>true</ZAware>"
         L"<X>1</X><Y>2</Y><Z>1</Z><Z>2</Z></S>"),
    };
    // Any failure code will do here, because the malformed texts go wrong at different places. The
    // text is printed to tell which one was accepted.
    for (const wchar_t* text : texts) {
        ComPtr<IGeometry> shape;
        EXPECT_TRUE(FAILED(XmlDeserializeObject(text, nullptr, IGeometry::iid, shape.put_void()))) << text;
    }

    // A stream whose vertex count is not that of an envelope.
    ComPtr<IStream> stream;
    // Lays out the start of a version 1 form by hand: a SHORT version, then a LONG vertex count.
    // An envelope stores two corners, so a count of 3 cannot belong to it.
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), SHORT{1}));
    ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), LONG{3}));
    Rewind(stream.get());
    auto persist = QueryAs<IPersistStream>(Make<IEnvelope>(CLSID_Envelope).get());
    EXPECT_EQ(E_FAIL, persist->Load(stream.get()));
}

// Parts of polylines and polygons, the multipoint's points as its parts;
// copies, comparisons and both stored forms keep the parts.
TEST(ShapesTest, PartsSurviveCopiesAndBothForms)
{
    auto line = Vertices(CLSID_Polyline, {{0, 0}, {1, 1}});
    auto parts = QueryAs<IGeometryCollection>(line.get());
    // Vertices added from here on belong to the new part. Two are already in the list, so part 0
    // starts at vertex 0 and part 1 at vertex 2.
    ASSERT_EQ(S_OK, parts->BeginPart());
    ASSERT_EQ(S_OK, line->AddPointCoords(5, 5));
    ASSERT_EQ(S_OK, line->AddPointCoords(6, 5));
    LONG count = 0;
    ASSERT_EQ(S_OK, parts->get_GeometryCount(&count));
    EXPECT_EQ(count, 2);
    LONG start = 0;
    ASSERT_EQ(S_OK, parts->QueryPartStart(1, &start));
    EXPECT_EQ(start, 2);
    // Part indexes start at zero; with two parts, 2 is the first one outside.
    EXPECT_EQ(E_INVALIDARG, parts->QueryPartStart(2, &start));
    // The same vertices in one part are another line.
    EXPECT_FALSE(Equal(line.get(), Vertices(CLSID_Polyline, {{0, 0}, {1, 1}, {5, 5}, {6, 5}}).get()));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(line.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(line.get(), copy.get()));
    // Asked in both directions, because each call uses the comparison of a different object: first
    // the original, then the copy.
    EXPECT_TRUE(Equal(copy.get(), line.get()));

    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), line.get()));
    Rewind(stream.get());
    // Starts with a vertex of its own, so the check below also shows that Load replaces the old
    // content instead of adding to it.
    ComPtr<IPointCollection> loaded = Vertices(CLSID_Polyline, {{9, 9}});
    // SaveObject wrote a class identifier first, but Load on an existing object expects only the
    // shape's own bytes. The lambda therefore moves the stream past those 16 bytes before handing
    // it over.
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(loaded.get())->Load([&] {
        LARGE_INTEGER past{};
        past.QuadPart = 16; // the class identifier
        stream->Seek(past, STREAM_SEEK_SET, nullptr);
        return stream.get();
    }()));
    EXPECT_TRUE(Equal(line.get(), loaded.get()));

    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(line.get(), L"Shape", xml.put()));
    ComPtr<IPointCollection> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IPointCollection::iid, read.put_void()));
    EXPECT_TRUE(Equal(line.get(), read.get()));

    // No BeginPart is called: each point of a multipoint counts as a part, so three points give
    // three.
    auto multipoint = Vertices(CLSID_Multipoint, {{1, 2}, {3, 4}, {5, 6}});
    ASSERT_EQ(S_OK, QueryAs<IGeometryCollection>(multipoint.get())->get_GeometryCount(&count));
    EXPECT_EQ(count, 3);
    kavoGeometryType type = kavoGeometryNull;
    ASSERT_EQ(S_OK, QueryAs<IGeometry>(multipoint.get())->get_GeometryType(&type));
    EXPECT_EQ(type, kavoGeometryMultipoint);
}

TEST(ShapesTest, EnvelopesUniteAndExpand)
{
    auto envelope = Make<IEnvelope>(CLSID_Envelope);
    // An empty envelope adds nothing to a union. Here both sides are empty and the result must
    // stay empty, not turn into a box of NaN or zero coordinates.
    ASSERT_EQ(S_OK, envelope->Union(Make<IEnvelope>(CLSID_Envelope).get())); // empty with empty
    VARIANT_BOOL empty = VARIANT_FALSE;
    envelope->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
    // Expanding an empty envelope succeeds and leaves it empty, as there is no centre to widen
    // about.
    ASSERT_EQ(S_OK, envelope->Expand(2, 2, VARIANT_TRUE));
    envelope->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);

    // The union with an empty envelope takes the other box whole. Adding the second gives min(0,
    // -1) = -1, min(0, 0.5) = 0, max(2, 1) = 2 and max(1, 3) = 3; the final empty one changes
    // nothing.
    ASSERT_EQ(S_OK, envelope->Union(Box(0, 0, 2, 1).get()));
    ASSERT_EQ(S_OK, envelope->Union(Box(-1, 0.5, 1, 3).get()));
    ASSERT_EQ(S_OK, envelope->Union(Make<IEnvelope>(CLSID_Envelope).get()));
    double box[4] = {};
    envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]);
    EXPECT_EQ(box[0], -1);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 2);
    EXPECT_EQ(box[3], 3);

    // A ratio widens about the centre, a distance on each side.
    ASSERT_EQ(S_OK, envelope->Expand(2, 1.5, VARIANT_TRUE));
    // The box (-1, 0, 2, 3) has its centre at (0.5, 1.5). Its width 3 * 2 = 6 reaches from -2.5 to
    // 3.5, and its height 3 * 1.5 = 4.5 from -0.75 to 3.75.
    envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]);
    EXPECT_DOUBLE_EQ(box[0], -2.5);
    EXPECT_DOUBLE_EQ(box[1], -0.75);
    EXPECT_DOUBLE_EQ(box[2], 3.5);
    EXPECT_DOUBLE_EQ(box[3], 3.75);
    // With VARIANT_FALSE the numbers are distances added on each side, so xMin becomes -2.5 - 1 =
    // -3.5 and yMax becomes 3.75 + 0.25 = 4.
    ASSERT_EQ(S_OK, envelope->Expand(1, 0.25, VARIANT_FALSE));
    envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]);
    EXPECT_DOUBLE_EQ(box[0], -3.5);
    EXPECT_DOUBLE_EQ(box[3], 4);
}

TEST(ShapesTest, PointsAnswerBothFacesAndSegmentsAreStraight)
{
    auto point = Pnt(1, 2);
    // The same object answers for both IPnt and IPoint, so coordinates set through one are read
    // through the other.
    auto published = QueryAs<IPoint>(point.get());
    ASSERT_TRUE(published);
    double x = 0;
    ASSERT_EQ(S_OK, published->get_X(&x));
    EXPECT_EQ(x, 1);

    auto line = Vertices(CLSID_Polygon, {{0, 0}, {1, 0}, {1, 1}});
    // Starts as VARIANT_TRUE, the opposite of the expected answer, so a getter that succeeds
    // without writing would be noticed.
    VARIANT_BOOL nonLinear = VARIANT_TRUE;
    ASSERT_EQ(S_OK, QueryAs<INonLinearSegments>(line.get())->get_HasNonLinearSegments(&nonLinear));
    EXPECT_EQ(nonLinear, VARIANT_FALSE);
    // Straight segments have no arcs to divide, so the call succeeds and the vertex count stays at
    // 3. That count also shows that the ring's closing vertex is not listed.
    ASSERT_EQ(S_OK, QueryAs<IDensifyByAngle>(line.get())->DensifyByAngle(0, 0.01));
    LONG count = 0;
    line->get_PointCount(&count);
    EXPECT_EQ(count, 3);
}

} // namespace

namespace {

// Members stand in the order that AddPointCoordsZM and QueryPointCoordsZM take them, so a braced
// list of four numbers reads as x, y, z, m.
struct Vertex4 {
    double x, y, z, m;
};

// Builds a shape part by part with Z and M on each vertex. The z and m flags set only the
// awareness; the values are passed on either way, which lets a test give M to a shape that is not
// aware of it.
ComPtr<IPointCollection> Measured(REFCLSID clsid, std::initializer_list<std::initializer_list<Vertex4>> parts,
                                  bool z = true, bool m = true)
{
    auto shape = Make<IPointCollection>(clsid);
    QueryAs<IZAware>(shape.get())->put_ZAware(z ? VARIANT_TRUE : VARIANT_FALSE);
    QueryAs<IMAware>(shape.get())->put_MAware(m ? VARIANT_TRUE : VARIANT_FALSE);
    for (const auto& part : parts) {
        // Called before the first part as well. On a shape without vertices this adds no extra
        // empty part, so two lists give exactly two parts.
        QueryAs<IGeometryCollection>(shape.get())->BeginPart();
        for (const Vertex4& v : part)
            EXPECT_EQ(S_OK, QueryAs<IPointCollectionZM>(shape.get())->AddPointCoordsZM(v.x, v.y, v.z, v.m));
    }
    return shape;
}

// Reads the vertices of all parts as one flat list, whatever the shape's awareness, so a test can
// look at values stored but not declared.
std::vector<Vertex4> ZmOf(IUnknown* shape)
{
    auto points = QueryAs<IPointCollectionZM>(shape);
    LONG count = 0;
    QueryAs<IPointCollection>(shape)->get_PointCount(&count);
    std::vector<Vertex4> read(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        Vertex4& v = read[static_cast<std::size_t>(i)];
        EXPECT_EQ(S_OK, points->QueryPointCoordsZM(i, &v.x, &v.y, &v.z, &v.m));
    }
    return read;
}

// The flag picks the measure: true asks about Z, false about M.
bool Aware(IUnknown* shape, bool z)
{
    VARIANT_BOOL aware = VARIANT_FALSE;
    if (z)
        QueryAs<IZAware>(shape)->get_ZAware(&aware);
    else
        QueryAs<IMAware>(shape)->get_MAware(&aware);
    return aware != VARIANT_FALSE;
}

} // namespace

// Z and M per vertex: copies, comparisons both ways and both stored forms
// keep them, read into shapes that held other vertices; awareness and each
// value count in comparisons.
TEST(ShapesTest, ZAndMTravelWithEachVertex)
{
    auto line = Measured(CLSID_Polyline, {{{0, 0, 5, 1}, {1, 1, 6, 2}}, {{5, 5, 7, 3}, {6, 5, 8, 4}}});
    // Aware of Z only, although M values are supplied. Together with the line, which is aware of
    // both, it runs two awareness settings through the same loop.
    auto polygon = Measured(CLSID_Polygon, {{{0, 0, 1, 10}, {10, 0, 2, 20}, {10, 10, 3, 30}}}, true, false);
    ASSERT_EQ(S_OK, QueryAs<IGeometry>(line.get())->putref_SpatialReference(Epsg(4326).get()));

    for (IPointCollection* shape : {line.get(), polygon.get()}) {
        ComPtr<IClone> copy;
        ASSERT_EQ(S_OK, QueryAs<IClone>(shape)->Clone(copy.put()));
        EXPECT_TRUE(Equal(shape, copy.get()));
        EXPECT_TRUE(Equal(copy.get(), shape));
        EXPECT_TRUE(Aware(copy.get(), true));

        ComPtr<IStream> stream;
        ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(shape)->Save(stream.get(), FALSE));
        Rewind(stream.get());
        // A used shape: other vertices, other awareness.
        kavoGeometryType type = kavoGeometryNull;
        // The stream from Save carries no class identifier, so the receiving object has to be made
        // with the matching class first.
        QueryAs<IGeometry>(shape)->get_GeometryType(&type);
        auto used = Vertices(type == kavoGeometryPolygon ? CLSID_Polygon : CLSID_Polyline, {{9, 9}, {8, 8}, {7, 9}});
        // The polygon is not aware of M, so Load must switch this off again; awareness left over
        // from the used shape would make the comparison fail.
        QueryAs<IMAware>(used.get())->put_MAware(VARIANT_TRUE);
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(used.get())->Load(stream.get()));
        EXPECT_TRUE(Equal(shape, used.get()));
        EXPECT_TRUE(Equal(used.get(), shape));

        BString xml;
        ASSERT_EQ(S_OK, XmlSerializeObject(shape, L"Shape", xml.put()));
        ComPtr<IPointCollection> read;
        ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IPointCollection::iid, read.put_void()));
        EXPECT_TRUE(Equal(shape, read.get())) << xml.c_str();
    }
    // Indexes run on across parts: index 3 is the second vertex of the second part, given as (6,
    // 5, 8, 4).
    const auto vertices = ZmOf(line.get());
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[3].z, 8);
    EXPECT_EQ(vertices[3].m, 4);
    EXPECT_EQ(ZmOf(polygon.get())[0].m, 10); // kept on the vertex, though not aware

    // Another Z on one vertex, or the same values without M awareness, is
    // another shape; an unset Z is NaN and equals NaN.
    EXPECT_FALSE(Equal(line.get(), Measured(CLSID_Polyline, {{{0, 0, 5, 1}, {1, 1, 6, 2}}, {{5, 5, 7, 3}, {6, 5, 9, 4}}}).get()));
    EXPECT_FALSE(Equal(line.get(), Measured(CLSID_Polyline, {{{0, 0, 5, 1}, {1, 1, 6, 2}}, {{5, 5, 7, 3}, {6, 5, 8, 4}}}, true, false).get()));
    // The first vertex is given NaN as its Z and the next gets none from AddPointCoords. NaN is
    // not equal to itself under ==, so a plain comparison would make this shape differ from its
    // own copy.
    auto unset = Measured(CLSID_Multipoint, {{{1, 2, NAN, 3}}});
    ASSERT_EQ(S_OK, unset->AddPointCoords(4, 5));
    EXPECT_TRUE(std::isnan(ZmOf(unset.get())[1].z));
    ComPtr<IClone> unsetCopy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(unset.get())->Clone(unsetCopy.put()));
    EXPECT_TRUE(Equal(unset.get(), unsetCopy.get()));

    // A vertex handed out as a point keeps its Z and M, and adds them back.
    ComPtr<IPnt> point;
    // Index 2 is the first vertex of the second part, (5, 5, 7, 3), so Z 7 and M 3 are expected on
    // the point and, for Z, on the multipoint it is added to.
    ASSERT_EQ(S_OK, line->get_Point(2, point.put()));
    double z = 0, m = 0;
    ASSERT_EQ(S_OK, QueryAs<IPointZM>(point.get())->get_Z(&z));
    ASSERT_EQ(S_OK, QueryAs<IPointZM>(point.get())->get_M(&m));
    EXPECT_EQ(z, 7);
    EXPECT_EQ(m, 3);
    auto gathered = Measured(CLSID_Multipoint, {});
    ASSERT_EQ(S_OK, gathered->AddPoint(point.get()));
    EXPECT_EQ(ZmOf(gathered.get())[0].z, 7);

    // A point's own Z and M through both forms; an empty point takes none.
    auto single = Pnt(1, 2);
    // Z belongs to a vertex, and an empty point has none to hold it, so the call is refused.
    EXPECT_EQ(E_FAIL, QueryAs<IPointZM>(Make<IPnt>(CLSID_Point).get())->put_Z(3));
    ASSERT_EQ(S_OK, QueryAs<IPointZM>(single.get())->put_Z(3));
    ASSERT_EQ(S_OK, QueryAs<IZAware>(single.get())->put_ZAware(VARIANT_TRUE));
    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(single.get(), L"Shape", xml.put()));
    ComPtr<IPnt> readPoint;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IPnt::iid, readPoint.put_void()));
    EXPECT_TRUE(Equal(single.get(), readPoint.get())) << xml.c_str();
    ASSERT_EQ(S_OK, QueryAs<IPointZM>(readPoint.get())->get_Z(&z));
    EXPECT_EQ(z, 3);
}

// Bytes written before shapes kept Z and M still load, into a shape that
// was aware of them; malformed measure sections are refused.
TEST(ShapesTest, OlderStreamsLoadAndMalformedMeasuresAreRefused)
{
    // Writes the stream layout by hand: SHORT version, LONG vertex count, x and y pairs, from
    // version 2 the part breaks with their count, then optional flags and measures, then the
    // spatial reference's identifier. It does not check that the pieces fit the version or each
    // other, so it can produce malformed streams too.
    auto bytes = [](SHORT version, std::initializer_list<double> xy, std::initializer_list<LONG> breaks,
                    int flags = -1, std::initializer_list<double> measures = {}) {
        ComPtr<IStream> stream;
        EXPECT_EQ(S_OK, CreateMemoryStream(stream.put()));
        OxStreamWrite(stream.get(), version);
        OxStreamWrite(stream.get(), static_cast<LONG>(xy.size() / 2));
        for (double d : xy)
            OxStreamWrite(stream.get(), d);
        if (version >= 2) {
            OxStreamWrite(stream.get(), static_cast<LONG>(breaks.size()));
            for (LONG b : breaks)
                OxStreamWrite(stream.get(), b);
        }
        // The default of -1 leaves the flags out, as in versions 1 and 2. A 0 is written and means
        // a version 3 form without measures.
        if (flags >= 0)
            OxStreamWrite(stream.get(), static_cast<SHORT>(flags));
        for (double d : measures)
            OxStreamWrite(stream.get(), d);
        OxStreamWrite(stream.get(), GUID{}); // no spatial reference
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        return stream;
    };

    // v1 is one part of two vertices. v2 has four vertices and a break at 2, so its second part
    // starts at (5, 5).
    auto v1 = bytes(1, {0, 0, 1, 1}, {});
    auto v2 = bytes(2, {0, 0, 1, 1, 5, 5, 6, 6}, {2});
    for (IStream* stream : {v1.get(), v2.get()}) {
        // Aware of both measures and holding other vertices, so Load has to clear the awareness
        // and replace the list. Vertex 1 is (1, 1) in both streams, where this shape had (8, 8).
        auto used = Measured(CLSID_Polyline, {{{7, 7, 1, 1}, {8, 8, 2, 2}}});
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(used.get())->Load(stream));
        EXPECT_FALSE(Aware(used.get(), true));
        EXPECT_FALSE(Aware(used.get(), false));
        EXPECT_EQ(ZmOf(used.get())[1].x, 1);
    }
    EXPECT_TRUE(Equal(Measured(CLSID_Polyline, {{{0, 0, 0, 0}, {1, 1, 0, 0}}, {{5, 5, 0, 0}, {6, 6, 0, 0}}}, false, false).get(),
                      [&] {
                          auto loaded = Make<IPointCollection>(CLSID_Polyline);
                          LARGE_INTEGER start{};
                          // The loop above has already read v2 to its end, so it must go back to
                          // the start before it can be loaded again.
                          v2->Seek(start, STREAM_SEEK_SET, nullptr);
                          QueryAs<IPersistStream>(loaded.get())->Load(v2.get());
                          return loaded;
                      }().get()));

    // Version 3: M alone on a point.
    auto point = Make<IPnt>(CLSID_Point);
    // Flag 2 stands for M, so the single measure 9 is read as the M of the one vertex and Z
    // awareness stays off.
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(point.get())->Load(bytes(3, {1, 2}, {}, 2, {9}).get()));
    double m = 0;
    QueryAs<IPointZM>(point.get())->get_M(&m);
    EXPECT_EQ(m, 9);
    EXPECT_FALSE(Aware(point.get(), true));
    EXPECT_TRUE(Aware(point.get(), false));

    // Each stream breaks one rule. In the short one, flag 1 calls for two Z values but only 5 is
    // there: the second read takes half of the 16-byte identifier that follows, and the 8 bytes
    // left are too few for the identifier.
    const struct {
        const char* what;
        REFCLSID clsid;
        ComPtr<IStream> stream;
    } refused[] = {
        {"an unknown flag", CLSID_Polyline, bytes(3, {0, 0, 1, 1}, {}, 4)},
        {"Z values cut short", CLSID_Polyline, bytes(3, {0, 0, 1, 1}, {}, 1, {5})},
        {"measures on an envelope", CLSID_Envelope, bytes(3, {0, 0, 1, 1}, {}, 1, {5, 6})},
        {"parts on a point", CLSID_Point, bytes(3, {0, 0}, {1}, 0)},
        {"a version past the last", CLSID_Polygon, bytes(4, {0, 0, 1, 1, 1, 0}, {}, 0)},
    };
    for (const auto& c : refused) {
        // Created directly as IPersistStream, since nothing but Load is used on it. The label in
        // each row names the case if one is accepted.
        auto target = Make<IPersistStream>(c.clsid);
        EXPECT_EQ(E_FAIL, target->Load(c.stream.get())) << c.what;
    }
}

TEST(ShapesTest, AnEnvelopeSharingItsMakersDefinitionHandsOutItsOwnCopy)
{
    namespace geo = platform::geometry;
    const auto definition = Epsg(4326);
    // Remembered before anything is shared, to prove at the end that editing a handed-out copy did
    // not reach the definition.
    double tolerance = 0;
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(definition.get())->get_XYTolerance(&tolerance));
    ComPtr<IEnvelope> envelope;
    // The envelope keeps the caller's definition object itself instead of a copy, which the
    // pointer comparison below confirms.
    ASSERT_EQ(S_OK, geo::MakeEnvelopeSharing(geo::Box({1, 2}, {3, 4}), definition.get(), envelope.put()));
    geo::Box box;
    ComPtr<ISpatialReference> shared;
    // Succeeds only while the envelope still shares a definition, and then gives both the box and
    // the shared object. Callers must be ready for false, as the later checks show.
    ASSERT_TRUE(geo::SharedEnvelopeParts(envelope.get(), box, shared));
    EXPECT_EQ(definition.get(), shared.get());
    EXPECT_EQ(3, box.max_corner().x());
    // An envelope of it shares the definition too; a copy holds its own.
    ComPtr<IEnvelope> bounds;
    // Taken before the envelope is asked for its reference, so bounds shares the definition on its
    // own account and is not affected by what happens to the envelope afterwards.
    ASSERT_EQ(S_OK, QueryAs<IGeometry>(envelope.get())->get_Envelope(bounds.put()));
    EXPECT_TRUE(geo::SharedEnvelopeParts(bounds.get(), box, shared));
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(bounds.get())->Clone(copy.put()));
    EXPECT_FALSE(geo::SharedEnvelopeParts(QueryAs<IEnvelope>(copy.get()).get(), box, shared));

    ComPtr<ISpatialReference> handed;
    // A caller could change what it receives, so the getter replaces the shared definition with an
    // equal copy owned by this envelope. From then on SharedEnvelopeParts returns false for it.
    ASSERT_EQ(S_OK, envelope->get_SpatialReference(handed.put()));
    EXPECT_NE(definition.get(), handed.get());
    EXPECT_TRUE(Equal(definition.get(), handed.get()));
    EXPECT_FALSE(geo::SharedEnvelopeParts(envelope.get(), box, shared));
    ComPtr<ISpatialReference> again;
    ASSERT_EQ(S_OK, envelope->get_SpatialReference(again.put()));
    // The copy is made once. Later calls return the same object, so a change made through it stays
    // with the envelope.
    EXPECT_EQ(handed.get(), again.get());
    // Changes the envelope's copy to ten times the tolerance. The maker's definition must still
    // report the old value, because other shapes may share it.
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(handed.get())->put_XYTolerance(tolerance * 10));
    double kept = 0;
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(definition.get())->get_XYTolerance(&kept));
    EXPECT_EQ(tolerance, kept);
    ComPtr<ISpatialReference> ofBounds;
    ASSERT_EQ(S_OK, bounds->get_SpatialReference(ofBounds.put()));
    EXPECT_TRUE(Equal(definition.get(), ofBounds.get()));
    // Each sharing envelope makes its own copy, so bounds does not receive the one already handed
    // out and changed.
    EXPECT_NE(handed.get(), ofBounds.get());

    // A null definition is no definition to share.
    ComPtr<IEnvelope> bare;
    // Creation still succeeds with a null definition; only the request for shared parts answers
    // false.
    ASSERT_EQ(S_OK, geo::MakeEnvelopeSharing(geo::Box({1, 2}, {3, 4}), nullptr, bare.put()));
    EXPECT_FALSE(geo::SharedEnvelopeParts(bare.get(), box, shared));
}
