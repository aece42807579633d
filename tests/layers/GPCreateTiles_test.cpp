// The tile cursor over GeoPackages written with GDAL, its budget set
// through the physical memory setting.
#include "layers/GPCreateTiles.h"

#include "com/registry.h"
#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/ScopedClass.h"
#include "toolrunner/Download.h"
#include "toolrunner/PhysicalMemory.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using kavo::GPCreateTiles;
namespace fs = std::filesystem;

struct Layer {
    const char* name;
    OGRwkbGeometryType geometry;
    int epsg;
    std::vector<const char*> shapes;
};

void WriteGeoPackage(const fs::path& path, const std::vector<Layer>& layers)
{
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr);
    for (const Layer& spec : layers) {
        OGRSpatialReferenceH reference = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(reference, spec.epsg);
        OSRSetAxisMappingStrategy(reference, OAMS_TRADITIONAL_GIS_ORDER);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, spec.name, reference, spec.geometry, nullptr);
        ASSERT_NE(layer, nullptr);
        for (const char* wkt : spec.shapes) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGRGeometryH shape = nullptr;
            char* text = const_cast<char*>(wkt);
            ASSERT_EQ(OGRERR_NONE, OGR_G_CreateFromWkt(&text, reference, &shape));
            OGR_F_SetGeometryDirectly(feature, shape);
            ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
            OGR_F_Destroy(feature);
        }
        OSRDestroySpatialReference(reference);
    }
    GDALClose(dataset);
}

void SetPhysicalMemory(std::uint64_t bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kMemorySettingsPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    RegSetValueExW(key, L"PhysicalBytes", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&bytes), sizeof(bytes));
    RegCloseKey(key);
}

struct Box {
    double xmin, ymin, xmax, ymax;
};

class CreateTilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("tiles-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kMemorySettingsPath);
        fs::remove_all(folder_);
    }

    // The feature classes of a GeoPackage written here, in the array a
    // start takes.
    ComPtr<IArray> Inputs(const char* file, const std::vector<Layer>& layers)
    {
        WriteGeoPackage(folder_ / file, layers);
        ComPtr<IWorkspaceFactory> factory;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, factory->OpenFromFile(BString((folder_ / file).wstring()).get(), 0, workspace.put()));
        ComPtr<IArray> inputs;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, inputs));
        for (const Layer& layer : layers) {
            ComPtr<IFeatureClass> featureClass;
            EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenFeatureClass(
                                BString(fs::path(layer.name).wstring()).get(), featureClass.put()));
            inputs->Add(featureClass.get());
        }
        return inputs;
    }

    static ComPtr<GPCreateTiles> Cursor()
    {
        return ComPtr<GPCreateTiles>::attach(new GPCreateTiles(nullptr));
    }

    static std::vector<Box> Walk(IGPCreateTiles* tiles)
    {
        std::vector<Box> walked;
        while (true) {
            ComPtr<IEnvelope> tile;
            const HRESULT next = tiles->Next(tile.put());
            EXPECT_TRUE(next == S_OK || next == S_FALSE);
            if (next != S_OK)
                return walked;
            Box box{};
            tile->QueryCoords(&box.xmin, &box.ymin, &box.xmax, &box.ymax);
            walked.push_back(box);
        }
    }

    fs::path folder_;
};

// The extent [-5, 5] in both directions as the start expands it.
constexpr double kEdge = 5.0 + 10.0 * 0.002 / 2;

TEST_F(CreateTilesTest, EverythingThatFitsIsOneTileOfTheExpandedCommonExtent)
{
    SetPhysicalMemory(1'000'000'000);
    ComPtr<IArray> inputs = Inputs("city.gpkg", {{"points", wkbPoint, 4326, {"POINT (0 0)", "POINT (5 1)"}},
                                                 {"roads", wkbLineString, 4326, {"LINESTRING (1 1,2 4)"}},
                                                 {"parks", wkbPolygon, 4326, {"POLYGON ((1 1,3 1,3 3,1 1))"}}});
    // A layer in web mercator whose point lies at 10 degrees east.
    ComPtr<IArray> mercator = Inputs("web.gpkg", {{"sites", wkbPoint, 3857, {"POINT (1113194.9079327357 0)"}}});
    ComPtr<IUnknown> site;
    mercator->get_Element(0, site.put());
    inputs->Add(site.get());

    ComPtr<GPCreateTiles> tiles = Cursor();
    ASSERT_EQ(S_OK, tiles->Create(inputs.get()));
    const std::vector<Box> walked = Walk(tiles.get());
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_NEAR(walked[0].xmin, 0 - 10 * 0.001, 1e-6);
    EXPECT_NEAR(walked[0].xmax, 10 + 10 * 0.001, 1e-6);
    EXPECT_NEAR(walked[0].ymin, 0 - 4 * 0.001, 1e-6);
    EXPECT_NEAR(walked[0].ymax, 4 + 4 * 0.001, 1e-6);

    // S_FALSE until Reset, then the same tile again.
    ComPtr<IEnvelope> none;
    EXPECT_EQ(S_FALSE, tiles->Next(none.put()));
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(S_OK, tiles->Reset());
    EXPECT_EQ(Walk(tiles.get()).size(), 1u);
}

TEST_F(CreateTilesTest, NoFeaturesNoInputsAndWrongInputs)
{
    SetPhysicalMemory(1'000'000);
    ComPtr<GPCreateTiles> tiles = Cursor();
    ASSERT_EQ(S_OK, tiles->Create(Inputs("empty.gpkg", {{"nothing", wkbPoint, 4326, {}}}).get()));
    ComPtr<IEnvelope> tile;
    EXPECT_EQ(S_FALSE, tiles->Next(tile.put()));

    ComPtr<IArray> empty;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, empty));
    EXPECT_EQ(S_OK, tiles->Create(empty.get()));
    EXPECT_EQ(tiles->TileCount(), 0);
    EXPECT_TRUE(tiles->FilePath().IsEmpty());
    EXPECT_EQ(S_FALSE, tiles->Next(tile.put()));

    // An element that is no feature class ends the start.
    ComPtr<IEnvelope> notAClass;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, notAClass));
    empty->Add(notAClass.get());
    EXPECT_EQ(E_FAIL, tiles->Create(empty.get()));
}

// Walks of points whose extent is [-5, 5] x [-5, 5] (and lines after
// them), with a budget of a few vertices: the tiles each start leaves, by
// index, and which of them are handed out.
struct TileCase {
    const char* name;
    std::uint64_t budget;
    std::vector<const char*> points;
    std::vector<const char*> lines;
    struct Expected {
        LONG index;
        bool split;
        LONG vertexCount;
    };
    std::vector<Expected> tiles;
    std::vector<LONG> handedOut;
};

const TileCase kTileCases[] = {
    // The square first tile is cut into upper then lower halves; the wide
    // upper half into left then right, and the square right one again. The
    // features that caused the cuts land in the halves they meet; the line's
    // envelope meets the empty upper left tile, which takes a marker and is
    // handed out.
    {"cut orders, coverage and a marker",
     4 * 750,
     {"POINT (-5 -5)", "POINT (5 5)", "POINT (4 4)", "POINT (3 3)", "POINT (-4 -4)", "POINT (2 2)", "POINT (1 1)"},
     {"LINESTRING (-4 -1,1 0.5)"},
     {{0, true, 4}, {1, true, 4}, {2, false, 5}, {3, false, 4}, {4, true, 4}, {5, false, 3}, {6, false, 5}},
     {2, 3, 5, 6}},
    // A vertex on the cut line goes to both halves.
    {"a vertex on the cut line",
     2 * 750,
     {"POINT (-4 0)", "POINT (-5 -5)", "POINT (5 5)"},
     {},
     {{0, true, 2}, {1, false, 2}, {2, false, 2}},
     {1, 2}},
    // The wide upper tile's vertices all lie on its cut line: no cut, two
    // dead halves, and the feature is added beyond the budget.
    {"every vertex on the cut line",
     2 * 750,
     {"POINT (-5 -5)", "POINT (5 -5)", "POINT (0 5)", "POINT (0 3)", "POINT (0 1)"},
     {},
     {{0, true, 2}, {1, false, 3}, {2, false, 2}, {3, true, 0}, {4, true, 0}},
     {1, 2}},
};

TEST_F(CreateTilesTest, CutsAndWalks)
{
    for (const TileCase& c : kTileCases) {
        SCOPED_TRACE(c.name);
        SetPhysicalMemory(c.budget);
        std::vector<Layer> layers = {{"points", wkbPoint, 4326, c.points}};
        if (!c.lines.empty())
            layers.push_back({"lines", wkbLineString, 4326, c.lines});
        ComPtr<GPCreateTiles> tiles = Cursor();
        ASSERT_EQ(S_OK, tiles->Create(Inputs((std::string(c.name) + ".gpkg").c_str(), layers).get()));
        ASSERT_EQ(tiles->TileCount(), static_cast<LONG>(c.tiles.size()));
        for (const auto& expected : c.tiles) {
            SCOPED_TRACE(expected.index);
            EXPECT_EQ(tiles->TileAt(expected.index).split != 0, expected.split);
            EXPECT_EQ(tiles->TileAt(expected.index).vertexCount, expected.vertexCount);
        }
        const std::vector<Box> walked = Walk(tiles.get());
        ASSERT_EQ(walked.size(), c.handedOut.size());
        for (std::size_t i = 0; i < walked.size(); ++i) {
            const kavo::Tile& tile = tiles->TileAt(c.handedOut[i]);
            EXPECT_EQ(walked[i].xmin, tile.xmin);
            EXPECT_EQ(walked[i].ymax, tile.ymax);
        }
    }
}

TEST_F(CreateTilesTest, HalvesLieWhereTheirOrderSays)
{
    SetPhysicalMemory(4 * 750);
    ComPtr<GPCreateTiles> tiles = Cursor();
    ASSERT_EQ(S_OK, tiles->Create(Inputs("orders.gpkg", {{"points", wkbPoint, 4326, kTileCases[0].points},
                                                         {"lines", wkbLineString, 4326, kTileCases[0].lines}})
                                      .get()));
    const auto near = [](const kavo::Tile& tile, Box box) {
        EXPECT_NEAR(tile.xmin, box.xmin, 1e-12);
        EXPECT_NEAR(tile.ymin, box.ymin, 1e-12);
        EXPECT_NEAR(tile.xmax, box.xmax, 1e-12);
        EXPECT_NEAR(tile.ymax, box.ymax, 1e-12);
    };
    near(tiles->TileAt(0), {-kEdge, -kEdge, kEdge, kEdge});
    near(tiles->TileAt(1), {-kEdge, 0, kEdge, kEdge}); // upper first
    near(tiles->TileAt(2), {-kEdge, -kEdge, kEdge, 0});
    near(tiles->TileAt(3), {-kEdge, 0, 0, kEdge}); // left first
    near(tiles->TileAt(4), {0, 0, kEdge, kEdge});
    // The marker tile holds one marker and no vertex of the data.
    const kavo::Tile& marked = tiles->TileAt(3);
    ASSERT_EQ(marked.inMemoryCount, 1);
    EXPECT_TRUE((*marked.vertices)[0].marker);
}

// Every feature's envelope meets a handed-out tile that counts it: the
// features that caused cuts are not lost.
TEST_F(CreateTilesTest, EveryFeatureIsInAHandedOutTile)
{
    SetPhysicalMemory(3 * 750);
    std::vector<const char*> points = {"POINT (0 0)",  "POINT (9 9)",   "POINT (1 8)",   "POINT (8 1)",
                                       "POINT (4 4)",  "POINT (6 2)",   "POINT (2 6)",   "POINT (7 7)",
                                       "POINT (3 1)",  "POINT (5 9)",   "POINT (9 5)",   "POINT (0.5 3)"};
    ComPtr<GPCreateTiles> tiles = Cursor();
    ASSERT_EQ(S_OK, tiles->Create(Inputs("cover.gpkg", {{"points", wkbPoint, 4326, points}}).get()));
    const std::vector<Box> walked = Walk(tiles.get());
    LONG counted = 0;
    for (LONG i = 0; i < tiles->TileCount(); ++i)
        if (!tiles->TileAt(i).split)
            counted += tiles->TileAt(i).vertexCount;
    EXPECT_GE(counted, static_cast<LONG>(points.size()));
    for (const char* wkt : points) {
        double x = 0, y = 0;
        ASSERT_EQ(2, std::sscanf(wkt, "POINT (%lf %lf)", &x, &y));
        bool found = false;
        for (const Box& box : walked)
            found = found || (box.xmin <= x && x <= box.xmax && box.ymin <= y && y <= box.ymax);
        EXPECT_TRUE(found) << wkt;
    }
}

// A real vertex at the point that once stood for markers weighs 1 and goes
// to one half only.
TEST_F(CreateTilesTest, AVertexAtTheOldMarkerPointIsReal)
{
    SetPhysicalMemory(2 * 750);
    ComPtr<GPCreateTiles> tiles = Cursor();
    ASSERT_EQ(S_OK, tiles->Create(Inputs("marker.gpkg", {{"points", wkbPoint, 4326,
                                                          {"POINT (12345 54321)", "POINT (12300 54200)",
                                                           "POINT (12400 54400)"}}})
                                      .get()));
    // The tall tile is cut at y 54300: the vertex goes up with the last
    // point; a marker would have gone to both halves with a weight of 4.
    ASSERT_EQ(tiles->TileCount(), 3);
    EXPECT_EQ(tiles->TileAt(1).vertexCount, 2);
    EXPECT_EQ(tiles->TileAt(2).vertexCount, 1);
}

TEST_F(CreateTilesTest, TinyBudgetsStayBounded)
{
    SetPhysicalMemory(1000);
    for (double factor : {0.0, 0.1}) {
        SCOPED_TRACE(factor);
        ComPtr<GPCreateTiles> tiles = Cursor();
        ASSERT_EQ(S_OK, tiles->CreateWithFactor(
                            Inputs(factor == 0 ? "zero.gpkg" : "tenth.gpkg",
                                   {{"points", wkbPoint, 4326, {"POINT (0 0)", "POINT (0 0)", "POINT (1 1)"}},
                                    {"lines", wkbLineString, 4326, {"LINESTRING (0 0,1 1)"}}})
                                .get(),
                            factor));
        // Cuts go on only down to the precision around the vertices: the
        // empty tiles the line's envelope meets take its marker uncut
        // rather than halving the extent up to the most tiles.
        EXPECT_LT(tiles->TileCount(), 10000);
        const std::vector<Box> walked = Walk(tiles.get());
        EXPECT_FALSE(walked.empty());
        const kavo::Tile& first = tiles->TileAt(0);
        for (const Box& box : walked)
            EXPECT_TRUE(box.xmin >= first.xmin && box.xmax <= first.xmax && box.ymin >= first.ymin &&
                        box.ymax <= first.ymax);
    }
}

TEST_F(CreateTilesTest, TheTemporaryFileIsPrivateAndGoesWithItsStart)
{
    SetPhysicalMemory(2 * 750);
    ComPtr<IArray> inputs =
        Inputs("file.gpkg", {{"points", wkbPoint, 4326, {"POINT (0 0)", "POINT (1 1)", "POINT (2 2)"}}});
    ComPtr<GPCreateTiles> tiles = Cursor();
    ASSERT_EQ(S_OK, tiles->Create(inputs.get()));
    const fs::path first(tiles->FilePath().view());
    std::wstring folder;
    ASSERT_EQ(S_OK, Download::PrivateFolder(folder));
    EXPECT_EQ(first.parent_path(), fs::path(folder));
    EXPECT_EQ(first.filename().string().rfind("ff", 0), 0u);
    EXPECT_EQ(first.extension(), ".adf");
    struct stat info {};
    ASSERT_EQ(0, ::lstat(first.c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(0, ::stat(fs::path(folder).c_str(), &info));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The cut's two halves each wrote a block.
    EXPECT_GT(fs::file_size(first), 0u);

    // A second start keeps only its own tiles and file.
    ASSERT_EQ(S_OK, tiles->Create(inputs.get()));
    const fs::path second(tiles->FilePath().view());
    EXPECT_NE(first, second);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(tiles->TileCount(), 3);
    EXPECT_EQ(Walk(tiles.get()).size(), 2u);

    tiles.reset();
    EXPECT_FALSE(fs::exists(second));
}

// A tile spilled to the file and cut again reads its block back.
TEST_F(CreateTilesTest, SpilledTilesAreReadBackWhenCutAgain)
{
    SetPhysicalMemory(3 * 750);
    ComPtr<GPCreateTiles> tiles = Cursor();
    ASSERT_EQ(S_OK, tiles->Create(Inputs("deep.gpkg", {{"points", wkbPoint, 4326,
                                                        {"POINT (0 0)", "POINT (10 10)", "POINT (9 9)",
                                                         "POINT (8 8)", "POINT (7 7)", "POINT (6.5 6.5)"}}})
                                      .get()));
    // The upper half, born of the first cut with three vertices in the
    // file, is cut again and its vertices move on to its halves.
    const kavo::Tile& upper = tiles->TileAt(1);
    EXPECT_TRUE(upper.split);
    EXPECT_EQ(upper.inMemoryCount, 0);
    LONG handedOut = 0;
    for (LONG i = 0; i < tiles->TileCount(); ++i)
        if (!tiles->TileAt(i).split)
            handedOut += tiles->TileAt(i).vertexCount;
    EXPECT_EQ(handedOut, 6);
}

TEST_F(CreateTilesTest, NextKeepsItsPlaceWhenNoEnvelopeCanBeMade)
{
    SetPhysicalMemory(1'000'000);
    ComPtr<GPCreateTiles> tiles = Cursor();
    ASSERT_EQ(S_OK, tiles->Create(Inputs("one.gpkg", {{"points", wkbPoint, 4326, {"POINT (1 2)"}}}).get()));
    {
        kavo::testing::ScopedClass refusing(CLSID_Envelope, kavo::testing::ScopedClass::Refusing());
        ComPtr<IEnvelope> tile;
        EXPECT_EQ(E_OUTOFMEMORY, tiles->Next(tile.put()));
        EXPECT_EQ(tile.get(), nullptr);
    }
    EXPECT_EQ(Walk(tiles.get()).size(), 1u);
}

TEST(TileWorkListTest, GrowsByAHundredAndKeepsItsOrder)
{
    kavo::TileWorkList work;
    EXPECT_EQ(work.Room(), 100);
    work.Start(0);
    LONG next = 0;
    std::vector<LONG> order;
    LONG made = 1;
    // Each walked entry appends two more, as split tiles do.
    while (work.Next(next) && made < 301) {
        order.push_back(next);
        work.AppendHalves(made, made + 1);
        made += 2;
    }
    EXPECT_GE(work.Room(), 200);
    EXPECT_EQ(work.Room() % 100, 0);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], static_cast<LONG>(i));
}

} // namespace
