// The feature solutions over GeoPackage line and polygon layers written
// with GDAL.
#include "utilities/core/GPFeatureSolutions.h"

#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CancelTracker.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "utilities/core/FeatureSolutionsSort.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kavo::GPFeatureSolutions;
namespace fs = std::filesystem;

// One row of a "lines" layer. The fid is written as given, so a test's expected ids are the ones
// in its own table. A null name is stored as a null field, not as an empty text.
struct Feature {
    std::int64_t fid;
    const char* wkt;
    int code;
    const char* name;
};

// A new GeoPackage of one layer of that name and shape in a metric
// system; null when GDAL cannot write it.
GDALDatasetH NewGeoPackage(const fs::path& path, const char* name, OGRwkbGeometryType shape, OGRLayerH& layer)
{
    // Registering the drivers again does nothing, so each call can do it without keeping track.
    GDALAllRegister();
    // Zero width, height and bands with an unknown pixel type ask GDAL for a dataset that holds
    // only vector layers.
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!dataset)
        return nullptr;
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 3857);
    layer = GDALDatasetCreateLayer(dataset, name, srs, shape, nullptr);
    // The layer keeps its own hold on the spatial reference, so this gives up only the one made
    // here.
    OSRRelease(srs);
    return dataset;
}

// The feature class of that name in a GeoPackage.
ComPtr<IFeatureClass> OpenFeatureClass(const fs::path& path, const wchar_t* name)
{
    ComPtr<IWorkspaceFactory> factory;
    // EXPECT is used because this function returns a value, and gtest's ASSERT macros work only
    // where the function returns void. A failed open therefore goes on and comes back to the
    // caller as a null class.
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(S_OK, factory->OpenFromFile(BString(path.wstring()).get(), 0, workspace.put()));
    ComPtr<IFeatureClass> featureClass;
    if (workspace) {
        EXPECT_EQ(S_OK,
                  workspace.query<IFeatureWorkspace>()->OpenFeatureClass(BString(name).get(), featureClass.put()));
    }
    return featureClass;
}

// A GeoPackage layer "lines" in a metric system: an integer "code" and a
// text "name" of 4 characters.
void WriteLines(const fs::path& path, const std::vector<Feature>& features)
{
    OGRLayerH layer = nullptr;
    GDALDatasetH dataset = NewGeoPackage(path, "lines", wkbLineString, layer);
    // A failure here leaves only this helper, not the test that called it. It must come before any
    // use of the layer, which stays null when the dataset could not be made.
    ASSERT_NE(dataset, nullptr);
    OGRFieldDefnH code = OGR_Fld_Create("code", OFTInteger);
    // GDAL copies the definition, so it can be destroyed straight away. The order of creation
    // matters: "code" becomes field 0 and "name" field 1, the indexes used when the features are
    // filled below.
    OGR_L_CreateField(layer, code, TRUE);
    OGR_Fld_Destroy(code);
    OGRFieldDefnH name = OGR_Fld_Create("name", OFTString);
    // The declared width is what the pairs test leans on when it stores the longer "abcdef" in
    // this field.
    OGR_Fld_SetWidth(name, 4);
    OGR_L_CreateField(layer, name, TRUE);
    OGR_Fld_Destroy(name);
    for (const Feature& f : features) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFID(feature, f.fid);
        OGRGeometryH shape = nullptr;
        // The WKT reader moves the pointer it is given past the text it has read. It gets a local
        // copy, so the caller's table still points at the start of its text.
        char* text = const_cast<char*>(f.wkt);
        OGR_G_CreateFromWkt(&text, nullptr, &shape);
        // The feature takes ownership of the geometry here, so destroying the feature frees both
        // and the shape must not be destroyed by itself.
        OGR_F_SetGeometryDirectly(feature, shape);
        OGR_F_SetFieldInteger(feature, 0, f.code);
        if (f.name)
            OGR_F_SetFieldString(feature, 1, f.name);
        else
            OGR_F_SetFieldNull(feature, 1);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    // Closing writes out what GDAL still holds, so it has to come before the file is opened again
    // through the workspace.
    GDALClose(dataset);
}

// A cancel tracker that lets a scan go on for a set number of calls and then asks it to stop. It
// lives on the test's stack, so the reference counting methods return a constant and never delete
// it.
class StopAfter final : public ICancelTracker {
public:
    explicit StopAfter(int calls) : left_(calls) {}
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Continue(VARIANT_BOOL* go) override
    {
        *go = left_-- > 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    int left_;
};

using Found = std::vector<std::tuple<LONG, LONG, double, double>>;

// Turns a result list into plain tuples of first id, second id, x and y. They are sorted, so the
// tests compare content and do not depend on the order in which results were added.
Found Read(IArray* results)
{
    Found found;
    LONG count = 0;
    results->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        results->get_Element(i, element.put());
        auto result = QueryAs<IGPFeatureSolutionsResult>(element.get());
        LONG first = 0, second = 0;
        result->get_FirstID(&first);
        result->get_SecondID(&second);
        ComPtr<IPoint> point;
        // A result without a point keeps -1, -1 here, which is why the expected rows for untouched
        // features end in those values.
        double x = -1, y = -1;
        if (result->get_Point(point.put()) == S_OK) {
            point->get_X(&x);
            point->get_Y(&y);
        }
        found.emplace_back(first, second, x, y);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Gives each test an empty folder and a new solutions object. The sort budget is reached through a
// static call and outlives the fixture, so a test that changes it relies on the teardown to put it
// back.
class FeatureSolutionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's files.
        // Tests within one process use the same folder in turn, as each teardown removes it.
        folder_ = fs::temp_directory_path() / ("feature-solutions-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        solutions_ = ComPtr<GPFeatureSolutions>::attach(new GPFeatureSolutions(nullptr));
    }
    void TearDown() override
    {
        // This also runs after a failed ASSERT in the test body, so a budget of 200 left by the
        // pairs test cannot reach later tests.
        GPFeatureSolutions::SortBudget() = 5120000;
        fs::remove_all(folder_);
    }

    ComPtr<IFeatureClass> Open(const char* file, const std::vector<Feature>& features)
    {
        WriteLines(folder_ / file, features);
        return OpenFeatureClass(folder_ / file, L"lines");
    }
    // Builds the key list from the class's own field objects, in the order of the names. Each name
    // must be a field of the class, because the index found goes straight on to get_Field.
    ComPtr<IArray> Keys(IFeatureClass* featureClass, std::vector<const wchar_t*> names)
    {
        ComPtr<IArray> keys;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, keys));
        ComPtr<IFields> fields;
        QueryAs<ITable>(featureClass)->get_Fields(fields.put());
        for (const wchar_t* name : names) {
            LONG index = -1;
            fields->FindField(BString(name).get(), &index);
            ComPtr<IField> field;
            fields->get_Field(index, field.put());
            keys->Add(field.get());
        }
        return keys;
    }

    fs::path folder_;
    ComPtr<GPFeatureSolutions> solutions_;
};

// Lines meeting alone at one endpoint with equal keys pair; three meeting
// endpoints, a closed line's own ends and differing keys do not. A text key
// counts only its field's length. The same holds when the sort spills.
TEST_F(FeatureSolutionsTest, PairsMeetAloneWithEqualKeys)
{
    const auto lines = Open("pairs.gpkg", {
        {1, "LINESTRING (0 0, 10 0)", 5, "abcd"},
        {2, "LINESTRING (10 0, 20 5)", 5, "abcd"},
        {3, "LINESTRING (30 0, 40 0)", 5, "abcd"},   // three at 40 0
        {4, "LINESTRING (40 0, 50 0)", 5, "abcd"},
        {5, "LINESTRING (40 0, 40 9)", 5, "abcd"},
        {6, "LINESTRING (60 0, 70 0, 70 9, 60 0)", 5, "abcd"}, // closed
        {7, "LINESTRING (80 0, 90 0)", 5, "abcd"},   // code differs
        {8, "LINESTRING (90 0, 99 0)", 6, "abcd"},
        {9, "LINESTRING (100 0, 110 0)", 5, "abcd"}, // name differs past the length
        {10, "LINESTRING (110 0, 120 0)", 5, "abcdef"},
        {11, "LINESTRING (200 0, 210 0)", 5, nullptr}, // null names agree
        {12, "LINESTRING (210 0, 220 0)", 5, nullptr},
    });
    const Found expected{{1, 2, 10, 0}, {9, 10, 110, 0}, {11, 12, 210, 0}};
    // The small budget makes the sort spill, and both runs must find the same pairs.
    for (const LONG budget : {5120000, 200}) {
        GPFeatureSolutions::SortBudget() = budget;
        ComPtr<IArray> results;
        ASSERT_EQ(S_OK, solutions_->FindEndpointPairs(lines.get(), nullptr, Keys(lines.get(), {L"code", L"name"}).get(),
                                                      nullptr, nullptr, results.put()));
        EXPECT_EQ(expected, Read(results.get())) << budget;
    }
    // Without keys, the differing codes pair too.
    ComPtr<IArray> results;
    ASSERT_EQ(S_OK, solutions_->FindEndpointPairs(lines.get(), nullptr, nullptr, nullptr, nullptr, results.put()));
    EXPECT_EQ(4u, Read(results.get()).size());
}

// Endpoints within the resolution but on two sides of a grid cell's edge
// still meet.
TEST_F(FeatureSolutionsTest, PairsMeetAcrossTheGridEdge)
{
    // In steps of 0.0001 the two x values are 50000.9 and 50001.1, on either side of a whole step,
    // though the points are only about 0.00002 apart. Comparing cell numbers alone would miss this
    // pair.
    const auto lines = Open("edge.gpkg", {
        {1, "LINESTRING (0 0, 5.00009 0)", 1, "a"},
        {2, "LINESTRING (5.00011 0.00001, 9 9)", 1, "a"},
    });
    ComPtr<ISpatialReference> reference;
    QueryAs<IGeoDataset>(lines.get())->get_SpatialReference(reference.put());
    ComPtr<IClone> copy;
    // The resolution is set on a clone, so the reference obtained from the class keeps its own,
    // and the clone is handed to the search as an argument.
    ASSERT_EQ(S_OK, QueryAs<IClone>(reference.get())->Clone(copy.put()));
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceGridResolution>(copy.get())->put_XYResolution(VARIANT_TRUE, 0.0001));
    ComPtr<IArray> results;
    ASSERT_EQ(S_OK, solutions_->FindEndpointPairs(lines.get(), nullptr, nullptr, QueryAs<ISpatialReference>(copy.get()).get(),
                                                  nullptr, results.put()));
    const Found found = Read(results.get());
    // The size must be settled before the first element is read. The point is left unchecked, as
    // the two ends differ slightly and either could stand for the meeting place.
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(1, std::get<0>(found[0]));
    EXPECT_EQ(2, std::get<1>(found[0]));
}

// An endpoint short of another line within the distance is a gap; one
// within the tolerance, or whose nearest line is beyond the distance, is
// none, and neither is one exactly at the tolerance.
TEST_F(FeatureSolutionsTest, GapsWithinTheDistance)
{
    const auto lines = Open("gaps.gpkg", {
        {1, "LINESTRING (0 0, 10 0)", 1, "a"},
        {2, "LINESTRING (11 0, 20 0)", 1, "a"},
        {3, "LINESTRING (20 0, 20 10)", 1, "a"},
        {4, "LINESTRING (50 50, 60 60)", 1, "a"},
        {5, "LINESTRING (200 0, 210 0)", 1, "a"},
        {6, "LINESTRING (210.5 0, 220 0)", 1, "a"},
        {7, "LINESTRING (300 0, 310 0)", 1, "a"},
        {8, "LINESTRING (310.25 0, 320 0)", 1, "a"},
    });
    ComPtr<ISpatialReference> reference;
    QueryAs<IGeoDataset>(lines.get())->get_SpatialReference(reference.put());
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(reference.get())->Clone(copy.put()));
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(copy.get())->put_XYTolerance(0.5));
    ComPtr<IArray> results;
    ASSERT_EQ(S_OK, solutions_->FindEndpointGaps(lines.get(), nullptr, nullptr, nullptr, 2.0,
                                                 QueryAs<ISpatialReference>(copy.get()).get(), nullptr,
                                                 results.put()));
    // One opening gives two results, one from each side, each with its own endpoint and no second
    // id.
    EXPECT_EQ((Found{{1, -1, 10, 0}, {2, -1, 11, 0}}), Read(results.get()));
}

TEST_F(FeatureSolutionsTest, UntouchedFeaturesAmongOtherClasses)
{
    const auto lines = Open("untouched.gpkg", {
        {1, "LINESTRING (0 0, 10 0)", 1, "a"},
        {2, "LINESTRING (5 -5, 5 5)", 1, "a"},
        {3, "LINESTRING (50 50, 60 60)", 1, "a"},
        {4, "LINESTRING (80 80, 90 90)", 1, "a"},
    });
    const auto other = Open("other.gpkg", {{1, "LINESTRING (90 90, 95 80)", 1, "a"}});
    ComPtr<IArray> others;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, others));
    others->Add(other.get());
    others->Add(lines.get()); // the input class itself is not searched twice
    ComPtr<IArray> results;
    ASSERT_EQ(S_OK, solutions_->FindUntouchedFeatures(lines.get(), nullptr, others.get(), nullptr, nullptr, nullptr,
                                                      results.put()));
    EXPECT_EQ((Found{{3, -1, -1, -1}}), Read(results.get()));
}

// Finding nothing is a success with a list that exists but is empty, unlike the null list that a
// failed or cancelled scan leaves.
TEST_F(FeatureSolutionsTest, EmptyClassGivesAnEmptyList)
{
    const auto lines = Open("empty.gpkg", {});
    ComPtr<IArray> results;
    ASSERT_EQ(S_OK, solutions_->FindEndpointPairs(lines.get(), nullptr, nullptr, nullptr, nullptr, results.put()));
    EXPECT_TRUE(Read(results.get()).empty());
}

// A cancelled scan and an id beyond 32 bits end with a null list.
TEST_F(FeatureSolutionsTest, CancelAndWideIdsEndTheScan)
{
    // The second id is 4294967298. Cut to 32 bits it would become 2, a believable but wrong id, so
    // the scan has to fail instead.
    const auto lines = Open("ids.gpkg", {
        {1, "LINESTRING (0 0, 10 0)", 1, "a"},
        {0x100000002LL, "LINESTRING (10 0, 20 0)", 1, "a"},
    });
    ComPtr<IArray> results;
    EXPECT_EQ(DISP_E_OVERFLOW,
              solutions_->FindEndpointPairs(lines.get(), nullptr, nullptr, nullptr, nullptr, results.put()));
    EXPECT_FALSE(results);
    EXPECT_EQ(DISP_E_OVERFLOW, solutions_->FindUntouchedFeatures(lines.get(), nullptr, nullptr, nullptr, nullptr,
                                                                 nullptr, results.put()));
    EXPECT_FALSE(results);
    const auto small = Open("cancel.gpkg", {{1, "LINESTRING (0 0, 10 0)", 1, "a"}});
    // Each count lets the scan pass one more check before it is stopped, so the tracker must be
    // asked at least four times even for a single line, and a stop at any of these four must end
    // the same way.
    for (int calls : {0, 1, 2, 3}) {
        StopAfter stop(calls);
        EXPECT_EQ(E_ABORT, solutions_->FindEndpointGaps(small.get(), nullptr, nullptr, nullptr, 1.0, nullptr, &stop,
                                                        results.put()))
            << calls;
        EXPECT_FALSE(results);
    }
    EXPECT_EQ(E_POINTER, solutions_->FindEndpointPairs(nullptr, nullptr, nullptr, nullptr, nullptr, results.put()));
}

// A layer "keyed" of one key field "k" of that type (a text of 8
// characters) whose features take the texts given (null for a null value),
// in fid order from 1.
struct KeyedFeature {
    const char* wkt;
    const char* key;
};

// Writes keys of any field type from text: GDAL converts the string to the field's type, so
// "70000" becomes an integer and "2024/01/02" a date. Blob keys are stored as raw bytes instead.
void WriteKeyed(const fs::path& path, OGRwkbGeometryType shape, OGRFieldType type, OGRFieldSubType subtype,
                const std::vector<KeyedFeature>& features)
{
    OGRLayerH layer = nullptr;
    GDALDatasetH dataset = NewGeoPackage(path, "keyed", shape, layer);
    ASSERT_NE(dataset, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("k", type);
    // The subtype narrows the stored type, to 16 bit integers or 32 bit reals. OFSTNone leaves the
    // type as it is.
    OGR_Fld_SetSubType(field, subtype);
    if (type == OFTString)
        OGR_Fld_SetWidth(field, 8);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    GIntBig fid = 1;
    for (const KeyedFeature& f : features) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFID(feature, fid++);
        OGRGeometryH geometry = nullptr;
        char* text = const_cast<char*>(f.wkt);
        OGR_G_CreateFromWkt(&text, nullptr, &geometry);
        OGR_F_SetGeometryDirectly(feature, geometry);
        // Null has to be tested first, as the blob branch measures the key with strlen. That
        // length leaves out the closing zero, so "ab" is stored as two bytes.
        if (!f.key)
            OGR_F_SetFieldNull(feature, 0);
        else if (type == OFTBinary)
            OGR_F_SetFieldBinary(feature, 0, static_cast<int>(std::strlen(f.key)),
                                 reinterpret_cast<const GByte*>(f.key));
        else
            OGR_F_SetFieldString(feature, 0, f.key);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
}

// Of two lines meeting alone with equal keys and two with differing ones,
// only the first pair for every key type; a key type without a comparison
// (a blob) never tells features apart.
TEST_F(FeatureSolutionsTest, KeysOfEveryValueTypeTellPairsApart)
{
    // One key type with the value shared by the first three lines, the differing value of the
    // fourth, and the number of pairs expected.
    struct Row {
        const char* what;
        OGRFieldType type;
        OGRFieldSubType subtype;
        const char* same;
        const char* other;
        std::size_t pairs;
    };
    const Row rows[] = {
        {"int16", OFTInteger, OFSTInt16, "7", "8", 1},
        {"int32", OFTInteger, OFSTNone, "70000", "70001", 1},
        {"int64", OFTInteger64, OFSTNone, "5000000000", "5000000001", 1},
        {"float32", OFTReal, OFSTFloat32, "1.5", "2.5", 1},
        {"double", OFTReal, OFSTNone, "0.1", "0.2", 1},
        {"date", OFTDate, OFSTNone, "2024/01/02", "2024/01/03", 1},
        {"text", OFTString, OFSTNone, "ab", "ac", 1},
        {"blob", OFTBinary, OFSTNone, "ab", "ac", 2},
    };
    for (const Row& row : rows) {
        const fs::path path = folder_ / (std::string(row.what) + ".gpkg");
        WriteKeyed(path, wkbLineString, row.type, row.subtype,
                   {{"LINESTRING (0 0, 10 0)", row.same},
                    {"LINESTRING (10 0, 20 0)", row.same},
                    {"LINESTRING (100 0, 110 0)", row.same},
                    {"LINESTRING (110 0, 120 0)", row.other}});
        const auto keyed = OpenFeatureClass(path, L"keyed");
        ASSERT_TRUE(keyed) << row.what;
        ComPtr<IArray> results;
        ASSERT_EQ(S_OK, solutions_->FindEndpointPairs(keyed.get(), nullptr, Keys(keyed.get(), {L"k"}).get(), nullptr,
                                                      nullptr, results.put()))
            << row.what;
        const Found found = Read(results.get());
        // This must stop the test on a mismatch, since front() on an empty list is undefined.
        ASSERT_EQ(row.pairs, found.size()) << row.what;
        EXPECT_EQ((std::tuple<LONG, LONG, double, double>{1, 2, 10, 0}), found.front()) << row.what;
    }
}

// Polygons touch where their rings meet, along an edge or at a corner; one
// apart from all, or inside another without meeting its ring, is
// untouched.
TEST_F(FeatureSolutionsTest, UntouchedPolygons)
{
    // Polygons 1 and 2 share the edge at x = 10, and 3 meets 2 only at the corner 20 10. Polygon 4
    // lies inside 1, from 5 to 8, without reaching its ring, so it counts as untouched just like
    // the distant 5.
    const fs::path path = folder_ / "polygons.gpkg";
    WriteKeyed(path, wkbPolygon, OFTInteger, OFSTNone,
               {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "1"},
                {"POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", "1"},
                {"POLYGON ((20 10, 30 10, 30 20, 20 20, 20 10))", "1"},
                {"POLYGON ((5 5, 8 5, 8 8, 5 8, 5 5))", "1"},
                {"POLYGON ((50 50, 60 50, 60 60, 50 60, 50 50))", "1"}});
    const auto polygons = OpenFeatureClass(path, L"keyed");
    ASSERT_TRUE(polygons);
    ComPtr<IArray> results;
    ASSERT_EQ(S_OK, solutions_->FindUntouchedFeatures(polygons.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      results.put()));
    EXPECT_EQ((Found{{4, -1, -1, -1}, {5, -1, -1, -1}}), Read(results.get()));
}

// A new result reports a missing point as a failure but missing ids as a successful -1. Read
// depends on both: it keeps its own -1 coordinates when get_Point fails and takes the ids as they
// come.
TEST(FeatureSolutionsResultTest, StartsWithoutPointAndIds)
{
    auto result = ComPtr<kavo::GPFeatureSolutionsResult>::attach(new kavo::GPFeatureSolutionsResult(nullptr));
    ComPtr<IPoint> point;
    EXPECT_EQ(E_FAIL, result->get_Point(point.put()));
    // Starting from 0 shows that the -1 comes from the call and not from the variable.
    LONG id = 0;
    EXPECT_EQ(S_OK, result->get_FirstID(&id));
    EXPECT_EQ(-1, id);
    EXPECT_EQ(S_OK, result->get_SecondID(&id));
    EXPECT_EQ(-1, id);
    EXPECT_EQ(E_POINTER, result->get_FirstID(nullptr));
}

// The record size: 8 + 18 + the sum of (width + 2).
TEST(FeatureSolutionsSortTest, WidthsByValueType)
{
    // Only the text width depends on the length, at two bytes a character, so 12 gives 24. By the
    // formula above, a record keyed on a VT_I4 and a text of 4 characters takes 8 + 18 + (4 + 2) +
    // (8 + 2) = 42. A type without a comparison has width 0.
    const std::tuple<LONG, LONG, LONG> cases[] = {
        {VT_I2, 0, 2}, {VT_BOOL, 0, 2}, {VT_I4, 0, 4}, {VT_R4, 0, 4}, {VT_R8, 0, 8},
        {VT_CY, 0, 8}, {VT_DATE, 0, 8}, {VT_I8, 0, 8}, {VT_BSTR, 12, 24}, {VT_UNKNOWN, 0, 0},
    };
    for (const auto& [type, length, width] : cases)
        EXPECT_EQ(width, kavo::FeatureSortWidth(type, length)) << type;
}

} // namespace
