// Feature cursors and the shapes of features, read from files GDAL writes.
#include "StorefoundFixture.h"

#include "oxbase/Clone.h"
#include "com/errors.h"
#include "com/stream.h"
#include "storefound/FeatureClassWriting.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <limits>
#include <utility>

namespace {

using storefound_test::StorefoundTest;

// One feature of the mixed layer and what reading it back must give. The rows of kShapes are
// written and later read in the same order, so a row's position pairs it with its feature.
struct ShapeCase {
    const char* wkt; // null: a feature without geometry
    kavoGeometryType type;
    // A negative count means the exact number is not fixed, and the test then only asks for more
    // than 10 points. A shape that answers no IPointCollection is checked against neither this nor
    // parts.
    LONG points;
    LONG parts;
    // x and y of the last vertex, compared within 1e-9 when the shape has points. For a shape
    // without a point collection only x is compared.
    std::pair<double, double> last;
};

// One layer of geometry type "GEOMETRY", a feature for each case.
const ShapeCase kShapes[] = {
    {"POINT (1 2)", kavoGeometryPoint, 0, 0, {1, 2}},
    {"MULTIPOINT ((1 2),(3 4),(5 6))", kavoGeometryMultipoint, 3, 3, {5, 6}},
    {"MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4))", kavoGeometryPolyline, 5, 2, {4, 4}},
    // Rings lose the closing vertex, which repeats their first.
    {"POLYGON ((0 0,10 0,10 10,0 0),(2 1,3 1,3 2,2 1))", kavoGeometryPolygon, 6, 2, {3, 2}},
    {"MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))", kavoGeometryPolygon, 6, 2, {6, 6}},
    // A curve becomes straight segments of at most a degree.
    {"CIRCULARSTRING (0 0,1 1,2 0)", kavoGeometryPolyline, -1, 1, {2, 0}},
    {"LINESTRING Z (0 0 5,1 1 6)", kavoGeometryPolyline, 2, 1, {1, 1}},
    {"POLYGON EMPTY", kavoGeometryPolygon, 0, 0, {0, 0}},
};

// A feature of the layer holding the shape of the text.
void AddFeature(OGRLayerH layer, const char* wkt, OGRSpatialReferenceH reference)
{
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGRGeometryH shape = nullptr;
    // OGR_G_CreateFromWkt moves the pointer past the text it has read, so it gets a local copy of
    // the pointer. It does not write to the characters, which makes the cast harmless.
    char* text = const_cast<char*>(wkt);
    EXPECT_EQ(OGRERR_NONE, OGR_G_CreateFromWkt(&text, reference, &shape)) << wkt;
    // The feature takes ownership of the geometry here, so destroying the feature below frees
    // both, and the shape must not be destroyed on its own.
    OGR_F_SetGeometryDirectly(feature, shape);
    EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
    OGR_F_Destroy(feature);
}

// Fixture whose Written() makes a GeoPackage with GDAL and opens it again through the workspace
// factory, so that the tests read what GDAL wrote.
class FeaturesTest : public StorefoundTest {
protected:
    // Returns the "mixed" feature class, or an empty pointer if it can't be opened. The checks
    // inside are EXPECT because gtest's ASSERT macros need a function returning void, so callers
    // must assert the result before using it.
    ComPtr<IFeatureClass> Written()
    {
        GDALAllRegister();
        const std::string path = Utf8Path("shapes.gpkg");
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(utm, 32633);
        // wkbUnknown lets one layer hold points, lines, polygons and curves together.
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "mixed", utm, wkbUnknown, nullptr);
        for (const ShapeCase& c : kShapes)
            AddFeature(layer, c.wkt, utm);
        // wkbNone gives a table without a geometry column. Its single row is what the table test
        // reads.
        OGRLayerH table = GDALDatasetCreateLayer(dataset, "notes", nullptr, wkbNone, nullptr);
        OGRFeatureH row = OGR_F_Create(OGR_L_GetLayerDefn(table));
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(table, row));
        OGR_F_Destroy(row);
        // By now AddFeature has freed each geometry that was given this reference, so nothing of
        // those features still points to it.
        OSRDestroySpatialReference(utm);
        // Closing writes out what GDAL still holds, so it has to come before the workspace opens
        // the same file.
        GDALClose(dataset);
        workspace_ = Open(CLSID_SqlWorkspaceFactory, Path(L"shapes.gpkg"));
        ComPtr<IFeatureClass> featureClass;
        EXPECT_EQ(S_OK, workspace_.query<IFeatureWorkspace>()->OpenFeatureClass(BString(L"mixed").get(),
                                                                                  featureClass.put()));
        return featureClass;
    }

    // Empty until Written() has run. It is a member because the table test also opens "notes" from
    // it.
    ComPtr<IWorkspace> workspace_;
};

// Reads the mixed layer twice, with a recycling cursor and without, and expects the same shapes
// from both passes.
TEST_F(FeaturesTest, ShapesComeWithTheirPartsInTheClassesSpatialReference)
{
    ComPtr<IFeatureClass> featureClass = Written();
    ASSERT_TRUE(featureClass);
    ComPtr<ISpatialReference> classReference;
    ASSERT_EQ(S_OK, featureClass.query<IGeoDataset>()->get_SpatialReference(classReference.put()));

    // A recycling cursor may hand out the same feature object again, a plain one may not. The
    // checks on the shapes are the same for both.
    for (VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
        ComPtr<IFeatureCursor> cursor;
        ASSERT_EQ(S_OK, featureClass->Search(nullptr, recycling, cursor.put()));
        // Holding a reference to the last shape keeps its memory in use. Without it a new shape
        // could land at the freed address, and comparing the pointers would prove nothing.
        ComPtr<IGeometry> previous;
        for (const ShapeCase& c : kShapes) {
            SCOPED_TRACE(c.wkt);
            ComPtr<IFeature> feature;
            ASSERT_EQ(S_OK, cursor->NextFeature(feature.put()));
            ComPtr<IGeometry> shape;
            ASSERT_EQ(S_OK, feature->get_Shape(shape.put()));
            EXPECT_NE(shape.get(), previous.get()); // a recycled feature has a new shape
            // Starts at a value that no case expects, so a call that leaves it unset fails the
            // comparison.
            kavoGeometryType type = kavoGeometryNull;
            shape->get_GeometryType(&type);
            EXPECT_EQ(type, c.type);
            ComPtr<ISpatialReference> reference;
            shape->get_SpatialReference(reference.put());
            VARIANT_BOOL same = VARIANT_FALSE;
            // The references are compared by value through IClone, as the shape need not share the
            // class's own object.
            QueryAs<IClone>(reference.get())->IsEqual(QueryAs<IClone>(classReference.get()).get(), &same);
            EXPECT_EQ(same, VARIANT_TRUE);
            if (auto points = shape.query<IPointCollection>()) {
                LONG count = 0;
                points->get_PointCount(&count);
                // The negative case is the arc through (0 0), (1 1) and (2 0), a half circle of
                // radius 1. At no more than a degree for each segment it needs at least 180
                // segments, far above the limit of 10.
                if (c.points >= 0)
                    EXPECT_EQ(count, c.points);
                else
                    EXPECT_GT(count, 10);
                // The empty polygon has no last vertex, and count - 1 would be -1. For the polygon
                // with a hole, each ring of four vertices loses its closing one, so count is 3 + 3
                // = 6 and the vertex at index 5 is (3, 2).
                if (count > 0) {
                    double x = 0, y = 0;
                    points->QueryPointCoords(count - 1, &x, &y);
                    EXPECT_NEAR(x, c.last.first, 1e-9);
                    EXPECT_NEAR(y, c.last.second, 1e-9);
                }
                // Starts at -1 so that a call that sets nothing can't pass for the 0 parts of the
                // empty polygon.
                LONG parts = -1;
                shape.query<IGeometryCollection>()->get_GeometryCount(&parts);
                EXPECT_EQ(parts, c.parts);
            } else {
                double x = 0;
                shape.query<IPoint>()->get_X(&x);
                EXPECT_EQ(x, c.last.first);
            }
            previous = shape;
        }
        ComPtr<IFeature> end;
        // The end of the rows is S_FALSE with a null feature, a success code, so a loop testing
        // only for failure would not stop here.
        EXPECT_EQ(S_FALSE, cursor->NextFeature(end.put()));
        EXPECT_EQ(end.get(), nullptr);
    }
}

// Covers two ways of having no shape: a table's cursor and rows don't answer the feature
// interfaces at all, while a feature read without its shape field still is a feature but fails
// when asked for the shape.
TEST_F(FeaturesTest, TablesHaveNoFeaturesAndLeftOutShapesAreNone)
{
    ComPtr<IFeatureClass> featureClass = Written();
    ASSERT_TRUE(featureClass);
    ComPtr<ITable> notes;
    ASSERT_EQ(S_OK, workspace_.query<IFeatureWorkspace>()->OpenTable(BString(L"notes").get(), notes.put()));
    ComPtr<ICursor> rows;
    ASSERT_EQ(S_OK, notes->Search(nullptr, VARIANT_FALSE, rows.put()));
    // query gives an empty pointer when the object does not answer the interface, which tests as
    // false.
    EXPECT_FALSE(rows.query<IFeatureCursor>());
    ComPtr<IRow> row;
    ASSERT_EQ(S_OK, rows->NextRow(row.put()));
    EXPECT_FALSE(row.query<IFeature>());

    // A search for the object ids alone reads no shapes.
    ComPtr<IQueryFilter> filter = storefound_test::Create<IQueryFilter>(CLSID_QueryFilter);
    ASSERT_EQ(S_OK, filter->put_SubFields(BString(L"fid").get()));
    ComPtr<IFeatureCursor> cursor;
    ASSERT_EQ(S_OK, featureClass->Search(filter.get(), VARIANT_FALSE, cursor.put()));
    ComPtr<IFeature> feature;
    // Leaving out the shape does not stop the feature from being read; only get_Shape below
    // reports it.
    ASSERT_EQ(S_OK, cursor->NextFeature(feature.put()));
    ComPtr<IGeometry> shape;
    EXPECT_EQ(E_FAIL, feature->get_Shape(shape.put()));
}

// A shapefile and a file geodatabase give their parts too.
TEST_F(FeaturesTest, FolderAndGeodatabaseShapesKeepTheirParts)
{
    // How one format is written and reopened: GDAL creates file with driver, then factory opens
    // workspace and finds the feature class by name.
    struct Source {
        const char* driver;
        const char* file;
        const CLSID* factory;
        const wchar_t* workspace;
        const wchar_t* name;
    };
    const Source sources[] = {
        {"ESRI Shapefile", "rings.shp", &CLSID_ShapefileWorkspaceFactory, L"", L"rings"},
        {"OpenFileGDB", "rings.gdb", &CLSID_FileGDBWorkspaceFactory, L"rings.gdb", L"rings"},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.driver);
        GDALAllRegister();
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName(source.driver), Utf8Path(source.file).c_str(), 0, 0, 0,
                                          GDT_Unknown, nullptr);
        ASSERT_NE(dataset, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "rings", nullptr, wkbMultiPolygon, nullptr);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGRGeometryH shape = nullptr;
        // Outer rings run clockwise and the hole counterclockwise, the order the shapefile format
        // uses to tell them apart.
        char* text = const_cast<char*>("MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 2)),((20 20,20 21,21 21,20 20)))");
        ASSERT_EQ(OGRERR_NONE, OGR_G_CreateFromWkt(&text, nullptr, &shape));
        OGR_F_SetGeometryDirectly(feature, shape);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
        // The layer has to be on disk before the workspace opens it below.
        GDALClose(dataset);

        ComPtr<IWorkspace> workspace = Open(*source.factory, Path(source.workspace));
        ComPtr<IFeatureClass> featureClass;
        ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenFeatureClass(BString(source.name).get(),
                                                                                 featureClass.put()));
        ComPtr<IFeatureCursor> cursor;
        ASSERT_EQ(S_OK, featureClass->Search(nullptr, VARIANT_TRUE, cursor.put()));
        ComPtr<IFeature> read;
        ASSERT_EQ(S_OK, cursor->NextFeature(read.put()));
        ComPtr<IGeometry> polygon;
        ASSERT_EQ(S_OK, read->get_Shape(polygon.put()));
        LONG parts = 0;
        LONG points = 0;
        polygon.query<IGeometryCollection>()->get_GeometryCount(&parts);
        polygon.query<IPointCollection>()->get_PointCount(&points);
        // Each ring is a part: the first outer ring, its hole and the second polygon's ring.
        // Without their closing vertices they have 4 + 3 + 3 = 10 points.
        EXPECT_EQ(parts, 3);
        EXPECT_EQ(points, 10);
    }
}

// Z and M of each vertex come with the shapes of a GeoPackage GDAL writes,
// survive the shape's stream form read into a used shape, and go back into
// a feature class as OGR geometries that have them.
// A shape with an x or y that is no finite number has no place a spatial
// search could test: writing it fails, whether it is added or stored, and
// the class keeps only the shapes it could place.
TEST_F(FeaturesTest, ShapesWithoutAFinitePlaceAreNotWritten)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Puts infinity of either sign or NaN in just one coordinate at a time, so both x and y have
    // to be checked.
    const std::pair<double, double> unplaced[] = {{kInfinity, 0}, {0, -kInfinity}, {kNaN, 1}, {1, kNaN}};
    ComPtr<IWorkspace> workspace = Make(CLSID_SqlWorkspaceFactory, L"places");
    ASSERT_TRUE(workspace);
    ComPtr<IFeatureClass> lines;
    ASSERT_EQ(S_OK, CreateFeatureClass(workspace.get(), BString(L"lines").get(), kavoGeometryPolyline, 0, lines.put()));
    // The first vertex is always the finite (0, 0), so a single bad vertex beside a good one must
    // be enough to refuse the line.
    auto line = [](double x, double y) {
        auto shape = storefound_test::Create<IGeometry>(CLSID_Polyline);
        shape.query<IPointCollection>()->AddPointCoords(0, 0);
        shape.query<IPointCollection>()->AddPointCoords(x, y);
        return shape;
    };
    auto table = lines.query<ITable>();
    // The second way to write a shape: create a row, set its shape and store it. It returns the
    // first failure, so the refusal may come from setting the shape or from storing it.
    auto store = [&](IGeometry* shape) {
        ComPtr<IRow> row;
        RETURN_IF_FAILED(table->CreateRow(row.put()));
        RETURN_IF_FAILED(QueryAs<IFeatureBuffer>(row.get())->putref_Shape(shape));
        return row->Store();
    };
    for (const auto& [x, y] : unplaced) {
        SCOPED_TRACE(testing::Message() << x << " " << y);
        EXPECT_EQ(E_INVALIDARG, AddFeatureShape(lines.get(), line(x, y).get()));
        EXPECT_EQ(E_INVALIDARG, store(line(x, y).get()));
    }
    // Both lines start at (0, 0). The one to (5, 5) crosses the box from (1, 1) to (6, 6) below,
    // while the one to (-5, 5) never has an x above 0 and stays outside.
    ASSERT_EQ(S_OK, AddFeatureShape(lines.get(), line(5, 5).get()));
    ASSERT_EQ(S_OK, store(line(-5, 5).get()));

    auto filter = storefound_test::Create<IQueryFilter>(CLSID_QueryFilter);
    auto box = storefound_test::Create<IEnvelope>(CLSID_Envelope);
    ASSERT_EQ(S_OK, box->PutCoords(1, 1, 6, 6));
    ASSERT_EQ(S_OK, filter.query<ISpatialFilter>()->putref_Geometry(box.query<IGeometry>().get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, table->RowCount(nullptr, &count));
    // The eight refused writes, two for each of the four bad coordinates, must leave no row
    // behind, not even one from CreateRow.
    EXPECT_EQ(2, count);
    // An empty point has no place either, and is written as empty.
    ComPtr<IFeatureClass> points;
    ASSERT_EQ(S_OK, CreateFeatureClass(workspace.get(), BString(L"points").get(), kavoGeometryPoint, 0, points.put()));
    // No coordinates are ever set, so the point stays empty. It is then written both ways, which
    // gives the 2 rows counted below.
    auto empty = storefound_test::Create<IGeometry>(CLSID_Point);
    ASSERT_EQ(S_OK, AddFeatureShape(points.get(), empty.get()));
    ComPtr<IRow> row;
    ASSERT_EQ(S_OK, points.query<ITable>()->CreateRow(row.put()));
    ASSERT_EQ(S_OK, QueryAs<IFeatureBuffer>(row.get())->putref_Shape(empty.get()));
    ASSERT_EQ(S_OK, row->Store());
    ASSERT_EQ(S_OK, points.query<ITable>()->RowCount(nullptr, &count));
    EXPECT_EQ(2, count);

    // The count of a spatial filter is that of the rows its search gives.
    ASSERT_EQ(S_OK, table->RowCount(filter.get(), &count));
    // Only the line to (5, 5) meets the box; the count and the search must agree on it.
    EXPECT_EQ(1, count);
    EXPECT_EQ(1u, storefound_test::ReadAll(table.get(), filter.get()).size());
}

// Takes each shape on a round trip: from GDAL's layer to a geometry, through a stream into another
// geometry, into the layer "back", and out again as text read by GDAL.
TEST_F(FeaturesTest, ZAndMOfEachVertexComeWithTheShapesAndGoBack)
{
    const struct {
        const char* written;
        // Lines and polygons come back as their multi forms with one member, while points and
        // multipoints keep their kind.
        const char* back; // as the feature class's ISO WKT gives it
        bool z, m;
    } cases[] = {
        {"LINESTRING ZM (0 0 5 1,1 1 6 2)", "MULTILINESTRING ZM ((0 0 5 1,1 1 6 2))", true, true},
        {"POLYGON ZM ((0 0 1 10,10 0 2 20,10 10 3 30,0 0 1 10))",
         "MULTIPOLYGON ZM (((0 0 1 10,10 0 2 20,10 10 3 30,0 0 1 10)))", true, true},
        {"LINESTRING M (0 0 7,2 2 8)", "MULTILINESTRING M ((0 0 7,2 2 8))", false, true},
        {"POINT Z (1 2 3)", "POINT Z (1 2 3)", true, false},
        {"MULTIPOINT Z ((1 2 3),(4 5 6))", "MULTIPOINT Z ((1 2 3),(4 5 6))", true, false},
    };
    GDALAllRegister();
    const std::string path = Utf8Path("measured.gpkg");
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "measured", nullptr, wkbUnknown, nullptr);
    for (const auto& c : cases)
        AddFeature(layer, c.written, nullptr);
    // Made empty by GDAL, with any geometry type allowed, so that every case can be added to it
    // through the feature class.
    GDALDatasetCreateLayer(dataset, "back", nullptr, wkbUnknown, nullptr);
    GDALClose(dataset);

    ComPtr<IWorkspace> workspace = Open(CLSID_SqlWorkspaceFactory, Path(L"measured.gpkg"));
    auto features = workspace.query<IFeatureWorkspace>();
    ComPtr<IFeatureClass> measured;
    ComPtr<IFeatureClass> back;
    ASSERT_EQ(S_OK, features->OpenFeatureClass(BString(L"measured").get(), measured.put()));
    ASSERT_EQ(S_OK, features->OpenFeatureClass(BString(L"back").get(), back.put()));
    ComPtr<IFeatureCursor> cursor;
    ASSERT_EQ(S_OK, measured->Search(nullptr, VARIANT_FALSE, cursor.put()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ComPtr<IFeature> feature;
        ASSERT_EQ(S_OK, cursor->NextFeature(feature.put()));
        ComPtr<IGeometry> shape;
        ASSERT_EQ(S_OK, feature->get_Shape(shape.put()));
        VARIANT_BOOL z = VARIANT_FALSE, m = VARIANT_FALSE;
        ASSERT_EQ(S_OK, shape.query<IZAware>()->get_ZAware(&z));
        ASSERT_EQ(S_OK, shape.query<IMAware>()->get_MAware(&m));
        EXPECT_EQ(c.z, z != VARIANT_FALSE);
        EXPECT_EQ(c.m, m != VARIANT_FALSE);

        // The stream form, read into a shape of the same kind that held
        // other vertices and no Z.
        ComPtr<IStream> stream;
        ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
        ASSERT_EQ(S_OK, shape.query<IPersistStream>()->Save(stream.get(), FALSE));
        LARGE_INTEGER start{};
        // Saving leaves the stream positioned after the data, and Load reads from the current
        // position, so it has to be wound back first.
        ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
        CLSID clsid{};
        // Asking the shape for its class gives the used object the same kind, whichever case is
        // running.
        ASSERT_EQ(S_OK, shape.query<IPersistStream>()->GetClassID(&clsid));
        auto used = storefound_test::Create<IGeometry>(clsid);
        // The old vertices and the M flag must be replaced by Load, not added to. Vertices left
        // over would break the comparison, and M left on the two cases without it would show in
        // the exported text.
        if (auto points = used.query<IPointCollection>()) {
            points->AddPointCoords(40, 40);
            points->AddPointCoords(41, 40);
        } else {
            used.query<IPnt>()->PutCoords(40, 40);
        }
        used.query<IMAware>()->put_MAware(VARIANT_TRUE);
        ASSERT_EQ(S_OK, used.query<IPersistStream>()->Load(stream.get()));
        VARIANT_BOOL equal = VARIANT_FALSE;
        ASSERT_EQ(S_OK, used.query<IClone>()->IsEqual(shape.query<IClone>().get(), &equal));
        EXPECT_EQ(equal, VARIANT_TRUE);
        ASSERT_EQ(S_OK, AddFeatureShape(back.get(), used.get()));
    }
    // Everything opened from the workspace is released before GDAL opens the same file, so that
    // nothing here still holds it and GDAL reads the finished content.
    back.reset();
    measured.reset();
    cursor.reset();
    features.reset();
    workspace.reset();

    dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRLayerH written = GDALDatasetGetLayerByName(dataset, "back");
    ASSERT_NE(written, nullptr);
    OGR_L_ResetReading(written);
    // The features were added in the order of cases, and the reading relies on getting them back
    // in that order.
    for (const auto& c : cases) {
        OGRFeatureH feature = OGR_L_GetNextFeature(written);
        ASSERT_NE(feature, nullptr) << c.written;
        char* wkt = nullptr;
        // The ISO form marks Z, M and ZM in the text, which is how a lost or added dimension
        // shows. The geometry is borrowed from the feature, but the text belongs to the caller and
        // is freed with CPLFree.
        ASSERT_EQ(OGRERR_NONE, OGR_G_ExportToIsoWkt(OGR_F_GetGeometryRef(feature), &wkt));
        EXPECT_STREQ(wkt, c.back);
        CPLFree(wkt);
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
}

} // namespace
