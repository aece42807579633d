// The tile cursor over 200,000 line features of ten vertices each in a
// GeoPackage written once with GDAL, with a budget that gives about 64
// tiles, against reading the same features' vertices straight through OGR.
#include "layers/GPCreateTiles.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/registry.h"
#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/PhysicalMemory.h"
#include "veltraxis/IGPCreateTiles.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kFeatures = 200000;
constexpr int kVertices = 10;
// About 2.4 million units of weight (a vertex 1, a part 2) over 64 tiles.
constexpr std::uint64_t kMemory = 2'400'000ull * 750 / 40;

struct LinesFixture {
    LinesFixture()
    {
        folder = std::filesystem::temp_directory_path() / ("tiles-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "lines.gpkg").string();
        GDALAllRegister();
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
        OGRLayerH layer = dataset ? GDALDatasetCreateLayer(dataset, "lines", wgs84, wkbLineString, nullptr) : nullptr;
        OSRDestroySpatialReference(wgs84);
        if (!layer) {
            if (dataset)
                GDALClose(dataset);
            return;
        }
        ok = OGR_L_StartTransaction(layer) == OGRERR_NONE;
        std::uint64_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
        };
        for (int i = 0; i < kFeatures && ok; ++i) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
            const double x = next() * 20.0;
            const double y = next() * 20.0;
            for (int v = 0; v < kVertices; ++v)
                OGR_G_AddPoint_2D(line, x + v * 0.001, y + next() * 0.001);
            OGR_F_SetGeometryDirectly(feature, line);
            ok = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
            OGR_F_Destroy(feature);
        }
        ok = ok && OGR_L_CommitTransaction(layer) == OGRERR_NONE;
        GDALClose(dataset);
    }
    ~LinesFixture()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    std::string path;
    bool ok = false;
};

const LinesFixture& Fixture()
{
    static LinesFixture fixture;
    return fixture;
}

void TileCursorLibrary(benchmark::State& state)
{
    ComPtr<IWorkspaceFactory> factory;
    CoCreateInstance(CLSID_SqlWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                     factory.put_void());
    ComPtr<IWorkspace> workspace;
    ComPtr<IFeatureClass> lines;
    ComPtr<IArray> inputs;
    CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, inputs.put_void());
    const std::wstring path = std::filesystem::path(Fixture().path).wstring();
    if (!Fixture().ok || !factory || !inputs || FAILED(factory->OpenFromFile(BString(path).get(), 0, workspace.put())) ||
        FAILED(workspace.query<IFeatureWorkspace>()->OpenFeatureClass(BString(L"lines").get(), lines.put()))) {
        state.SkipWithError("the GeoPackage does not open");
        return;
    }
    inputs->Add(lines.get());
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kMemorySettingsPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, L"PhysicalBytes", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&kMemory), sizeof(kMemory));
    RegCloseKey(key);

    long tiles = 0;
    for (auto _ : state) {
        auto cursor = ComPtr<kavo::GPCreateTiles>::attach(new kavo::GPCreateTiles(nullptr));
        if (FAILED(cursor->Create(inputs.get()))) {
            state.SkipWithError("the tiles are not made");
            break;
        }
        tiles = 0;
        ComPtr<IEnvelope> tile;
        while (cursor->Next(tile.put()) == S_OK)
            ++tiles;
        benchmark::DoNotOptimize(tiles);
    }
    state.counters["tiles"] = static_cast<double>(tiles);
    state.SetItemsProcessed(state.iterations() * kFeatures * kVertices);
    RegDeleteTreeW(HKEY_CURRENT_USER, kMemorySettingsPath);
}
BENCHMARK(TileCursorLibrary)->Name("TileCursor/Library")->Unit(benchmark::kMillisecond);

void TileCursorBaseline(benchmark::State& state)
{
    const char* const drivers[] = {"GPKG", nullptr};
    GDALDatasetH dataset = GDALOpenEx(Fixture().path.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
    OGRLayerH layer = dataset ? GDALDatasetGetLayerByName(dataset, "lines") : nullptr;
    if (!Fixture().ok || !layer) {
        if (dataset)
            GDALClose(dataset);
        state.SkipWithError("the GeoPackage does not open");
        return;
    }
    for (auto _ : state) {
        OGR_L_ResetReading(layer);
        double sum = 0;
        OGRFeatureH feature = nullptr;
        while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
            OGRGeometryH line = OGR_F_GetGeometryRef(feature);
            for (int i = 0; i < OGR_G_GetPointCount(line); ++i)
                sum += OGR_G_GetX(line, i) + OGR_G_GetY(line, i);
            OGR_F_Destroy(feature);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFeatures * kVertices);
    GDALClose(dataset);
}
BENCHMARK(TileCursorBaseline)->Name("TileCursor/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
