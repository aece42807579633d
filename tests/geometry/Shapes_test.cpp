// The geometry shapes: emptiness, validity, measures and containment on
// Boost.Geometry, projection through PROJ on real EPSG systems, copies and
// both persisted forms with their spatial reference.
#include "geometry/Geometry.h"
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

template <class I>
ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<I> made;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, made));
    return made;
}

ComPtr<ISpatialReference> Epsg(LONG code)
{
    auto factory = Make<ISpatialReferenceFactory>(CLSID_SpatialReferenceFactory);
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, factory->CreateFromCode(code, sr.put()));
    return sr;
}

ComPtr<IEnvelope> Box(double xMin, double yMin, double xMax, double yMax)
{
    auto envelope = Make<IEnvelope>(CLSID_Envelope);
    EXPECT_EQ(S_OK, envelope->PutCoords(xMin, yMin, xMax, yMax));
    return envelope;
}

ComPtr<IPnt> Pnt(double x, double y)
{
    auto point = Make<IPnt>(CLSID_Point);
    EXPECT_EQ(S_OK, point->PutCoords(x, y));
    return point;
}

ComPtr<IPointCollection> Vertices(REFCLSID clsid, std::initializer_list<std::pair<double, double>> points)
{
    auto shape = Make<IPointCollection>(clsid);
    for (const auto& [x, y] : points)
        EXPECT_EQ(S_OK, shape->AddPointCoords(x, y));
    return shape;
}

bool Valid(IUnknown* shape)
{
    VARIANT_BOOL valid = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IGeometryValidity>(shape)->get_IsValid(&valid));
    return valid == VARIANT_TRUE;
}

void Rewind(IStream* stream)
{
    LARGE_INTEGER start{};
    ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
}

bool Contains(IUnknown* container, IUnknown* other)
{
    VARIANT_BOOL contains = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IRelationalOperator>(container)->Contains(QueryAs<IGeometry>(other).get(), &contains));
    return contains == VARIANT_TRUE;
}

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
    ASSERT_EQ(S_OK, envelope->get_XMin(&x));
    EXPECT_TRUE(std::isnan(x));
    EXPECT_FALSE(Valid(envelope.get()));

    ASSERT_EQ(S_OK, envelope->put_XMax(5));
    ASSERT_EQ(S_OK, envelope->get_IsEmpty(&empty));
    EXPECT_FALSE(empty);
    // A minimum above its maximum is kept as given, and is not valid.
    ASSERT_EQ(S_OK, envelope->PutCoords(10, 0, 0, 10));
    double box[4] = {};
    ASSERT_EQ(S_OK, envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    EXPECT_EQ(10, box[0]);
    EXPECT_EQ(0, box[2]);
    EXPECT_FALSE(Valid(envelope.get()));
    ASSERT_EQ(S_OK, envelope->SetEmpty());
    ASSERT_EQ(S_OK, envelope->get_IsEmpty(&empty));
    EXPECT_TRUE(empty);
}

TEST(ShapesTest, MeasuresAndContainment)
{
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
    ASSERT_EQ(S_OK, QueryAs<IArea>(triangle.get())->get_Area(&area));
    EXPECT_EQ(8, area);
    EXPECT_TRUE(Valid(triangle.get()));
    EXPECT_TRUE(Contains(triangle.get(), Pnt(1, 1).get()));
    EXPECT_FALSE(Contains(triangle.get(), Pnt(3, 3).get()));
    EXPECT_TRUE(Contains(box.get(), triangle.get()));
    EXPECT_FALSE(Contains(triangle.get(), box.get()));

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
    auto path = Vertices(CLSID_Polyline, {{1, 2}});
    ComPtr<IPnt> point;
    EXPECT_EQ(E_INVALIDARG, path->get_Point(1, point.put()));
    EXPECT_EQ(E_INVALIDARG, path->get_Point(-1, point.put()));
    EXPECT_FALSE(point);
    ASSERT_EQ(S_OK, path->get_Point(0, point.put()));
    double y = 0;
    ASSERT_EQ(S_OK, point->get_Y(&y));
    EXPECT_EQ(2, y);
    EXPECT_EQ(E_INVALIDARG, path->AddPoint(Make<IPnt>(CLSID_Point).get())); // an empty point
}

TEST(ShapesTest, EnvelopesProjectEastFirstAndCoverTheProjectedRectangle)
{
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
    ComPtr<ISpatialReference> held;
    ASSERT_EQ(S_OK, envelope->get_SpatialReference(held.put()));
    EXPECT_EQ(mercator.get(), held.get());

    // A point goes the same way; without a spatial reference nothing moves.
    auto point = Pnt(10, 50);
    ASSERT_EQ(S_OK, point->putref_SpatialReference(Epsg(4326).get()));
    ASSERT_EQ(S_OK, point->Project(mercator.get()));
    double x = 0;
    ASSERT_EQ(S_OK, point->get_X(&x));
    EXPECT_NEAR(box[0], x, 1e-6);
    EXPECT_EQ(E_FAIL, Pnt(1, 1)->Project(mercator.get()));

    // The default (engineering) system has no way to a geodetic one; the
    // shape is unchanged.
    ComPtr<ISpatialReference> unknown;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_UnknownCoordinateSystem, unknown));
    auto local = Box(1, 2, 3, 4);
    ASSERT_EQ(S_OK, local->putref_SpatialReference(unknown.get()));
    EXPECT_EQ(GEOMETRY_E_NO_TRANSFORMATION, local->Project(mercator.get()));
    ASSERT_EQ(S_OK, local->get_XMin(&x));
    EXPECT_EQ(1, x);
}

TEST(ShapesTest, CopiesAndBothFormsKeepCoordinatesAndSpatialReference)
{
    auto polygon = Vertices(CLSID_Polygon, {{0.1, 0.2}, {5, 0}, {5, 5}});
    ASSERT_EQ(S_OK, QueryAs<IGeometry>(polygon.get())->putref_SpatialReference(Epsg(32633).get()));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(polygon.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(polygon.get(), copy.get()));
    ASSERT_EQ(S_OK, QueryAs<IPointCollection>(copy.get())->AddPointCoords(0, 5));
    EXPECT_FALSE(Equal(polygon.get(), copy.get()));
    // A polyline with the same vertices is another kind.
    EXPECT_FALSE(Equal(polygon.get(), Vertices(CLSID_Polyline, {{0.1, 0.2}, {5, 0}, {5, 5}}).get()));

    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), polygon.get()));
    Rewind(stream.get());
    ComPtr<IPointCollection> loaded;
    ASSERT_EQ(S_OK, LoadObject(stream.get(), {CLSID_Polygon}, loaded));
    EXPECT_TRUE(Equal(polygon.get(), loaded.get()));

    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(polygon.get(), L"Shape", xml.put()));
    ComPtr<IPointCollection> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IPointCollection::iid, read.put_void()));
    EXPECT_TRUE(Equal(polygon.get(), read.get()));

    auto envelope = Box(-1.5, 2, 3, 4.25);
    ASSERT_EQ(S_OK, XmlSerializeObject(envelope.get(), L"Shape", xml.put()));
    ComPtr<IEnvelope> envelopeRead;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IEnvelope::iid, envelopeRead.put_void()));
    EXPECT_TRUE(Equal(envelope.get(), envelopeRead.get()));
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
    };
    for (const wchar_t* text : texts) {
        ComPtr<IGeometry> shape;
        EXPECT_TRUE(FAILED(XmlDeserializeObject(text, nullptr, IGeometry::iid, shape.put_void()))) << text;
    }

    // A stream whose vertex count is not that of an envelope.
    ComPtr<IStream> stream;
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
    ASSERT_EQ(S_OK, parts->BeginPart());
    ASSERT_EQ(S_OK, line->AddPointCoords(5, 5));
    ASSERT_EQ(S_OK, line->AddPointCoords(6, 5));
    LONG count = 0;
    ASSERT_EQ(S_OK, parts->get_GeometryCount(&count));
    EXPECT_EQ(count, 2);
    LONG start = 0;
    ASSERT_EQ(S_OK, parts->QueryPartStart(1, &start));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(E_INVALIDARG, parts->QueryPartStart(2, &start));
    // The same vertices in one part are another line.
    EXPECT_FALSE(Equal(line.get(), Vertices(CLSID_Polyline, {{0, 0}, {1, 1}, {5, 5}, {6, 5}}).get()));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(line.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(line.get(), copy.get()));
    EXPECT_TRUE(Equal(copy.get(), line.get()));

    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), line.get()));
    Rewind(stream.get());
    ComPtr<IPointCollection> loaded = Vertices(CLSID_Polyline, {{9, 9}});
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
    ASSERT_EQ(S_OK, envelope->Union(Make<IEnvelope>(CLSID_Envelope).get())); // empty with empty
    VARIANT_BOOL empty = VARIANT_FALSE;
    envelope->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
    ASSERT_EQ(S_OK, envelope->Expand(2, 2, VARIANT_TRUE));
    envelope->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);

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
    envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]);
    EXPECT_DOUBLE_EQ(box[0], -2.5);
    EXPECT_DOUBLE_EQ(box[1], -0.75);
    EXPECT_DOUBLE_EQ(box[2], 3.5);
    EXPECT_DOUBLE_EQ(box[3], 3.75);
    ASSERT_EQ(S_OK, envelope->Expand(1, 0.25, VARIANT_FALSE));
    envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]);
    EXPECT_DOUBLE_EQ(box[0], -3.5);
    EXPECT_DOUBLE_EQ(box[3], 4);
}

TEST(ShapesTest, PointsAnswerBothFacesAndSegmentsAreStraight)
{
    auto point = Pnt(1, 2);
    auto published = QueryAs<IPoint>(point.get());
    ASSERT_TRUE(published);
    double x = 0;
    ASSERT_EQ(S_OK, published->get_X(&x));
    EXPECT_EQ(x, 1);

    auto line = Vertices(CLSID_Polygon, {{0, 0}, {1, 0}, {1, 1}});
    VARIANT_BOOL nonLinear = VARIANT_TRUE;
    ASSERT_EQ(S_OK, QueryAs<INonLinearSegments>(line.get())->get_HasNonLinearSegments(&nonLinear));
    EXPECT_EQ(nonLinear, VARIANT_FALSE);
    ASSERT_EQ(S_OK, QueryAs<IDensifyByAngle>(line.get())->DensifyByAngle(0, 0.01));
    LONG count = 0;
    line->get_PointCount(&count);
    EXPECT_EQ(count, 3);
}

} // namespace
