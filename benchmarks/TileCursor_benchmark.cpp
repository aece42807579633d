// The tile cursor over 200,000 line features of ten vertices each in a
// GeoPackage written once with GDAL, with a budget that gives about 64
// tiles, against reading the same features' vertices straight through OGR;
// and the walk's peak live heap bytes against the budget and its work list.
#include "layers/GPCreateTiles.h"

#include "benchmarks/GeoPackageFile.h"
#include "benchmarks/LiveMemory.h"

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

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kFeatures = 200000;
constexpr int kVertices = 10;
// About 2.4 million units of weight (a vertex 1, a part 2) over 64 tiles.
constexpr std::uint64_t kMemory = 2'400'000ull * 750 / 40;

// The lines at random places, the same ones every run.
bool WriteLines(OGRLayerH layer)
{
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
    };
    for (int i = 0; i < kFeatures; ++i) {
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        const double x = next() * 20.0;
        const double y = next() * 20.0;
        for (int v = 0; v < kVertices; ++v)
            OGR_G_AddPoint_2D(line, x + v * 0.001, y + next() * 0.001);
        if (!bench::AddFeature(layer, line))
            return false;
    }
    return true;
}

const bench::GeoPackageFile& Fixture()
{
    static const bench::GeoPackageFile file("tiles-bench", "lines.gpkg", "lines", wkbLineString, 4326, {}, WriteLines);
    return file;
}

// The lines of the GeoPackage as the inputs of a start, with the budget
// set; false when the GeoPackage does not open.
bool OpenInputs(ComPtr<IArray>& inputs)
{
    ComPtr<IWorkspaceFactory> factory;
    CoCreateInstance(CLSID_SqlWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                     factory.put_void());
    ComPtr<IWorkspace> workspace;
    ComPtr<IFeatureClass> lines;
    CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, inputs.put_void());
    const std::wstring path = std::filesystem::path(Fixture().path()).wstring();
    if (!Fixture().ok() || !factory || !inputs || FAILED(factory->OpenFromFile(BString(path).get(), 0, workspace.put())) ||
        FAILED(workspace.query<IFeatureWorkspace>()->OpenFeatureClass(BString(L"lines").get(), lines.put())))
        return false;
    inputs->Add(lines.get());
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kMemorySettingsPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, L"PhysicalBytes", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&kMemory), sizeof(kMemory));
    RegCloseKey(key);
    return true;
}

void TileCursorLibrary(benchmark::State& state)
{
    ComPtr<IArray> inputs;
    if (!OpenInputs(inputs)) {
        state.SkipWithError("the GeoPackage does not open");
        return;
    }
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

// The most bytes the work list can hold at once: it lives through the whole
// start and grows (by 100 entries, by half past 10,000) only when at most 2
// places are free, and it never holds more entries than there are tiles
// plus one; while it grows, the old block and the new one both live.
double WorkListBound(long tileRecords)
{
    const double room = 1.5 * static_cast<double>(tileRecords + 3) + 100.0;
    return (room + static_cast<double>(tileRecords + 3)) * sizeof(LONG);
}

// The start and the walk under a live-byte window: the peak over what lived
// before must stay within the budget plus the work list. Reading the same
// features through OGR alone is the figure beside it.
void TileCursorPeakMemory(benchmark::State& state)
{
    if (!bench::CountsLiveBytes()) {
        state.SkipWithError("this build keeps a sanitizer's allocator: no live bytes are counted");
        return;
    }
    ComPtr<IArray> inputs;
    if (!OpenInputs(inputs)) {
        state.SkipWithError("the GeoPackage does not open");
        return;
    }
    std::int64_t peak = 0;
    long tiles = 0;
    long records = 0;
    for (auto _ : state) {
        auto cursor = ComPtr<kavo::GPCreateTiles>::attach(new kavo::GPCreateTiles(nullptr));
        bench::LiveBytesWindow window;
        if (FAILED(cursor->Create(inputs.get()))) {
            state.SkipWithError("the tiles are not made");
            return;
        }
        tiles = 0;
        ComPtr<IEnvelope> tile;
        while (cursor->Next(tile.put()) == S_OK)
            ++tiles;
        tile.reset();
        peak = window.Peak();
        records = cursor->TileCount();
    }
    const double budget = static_cast<double>(kMemory);
    const double workList = WorkListBound(records);
    constexpr double kMiB = 1024.0 * 1024.0;
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["peak_MiB"] = static_cast<double>(peak) / kMiB;
    state.counters["budget_MiB"] = budget / kMiB;
    state.counters["worklist_KiB"] = workList / 1024.0;
    state.counters["peak_of_budget_pct"] = 100.0 * static_cast<double>(peak) / budget;

    // The same features read through OGR, for scale.
    const char* const drivers[] = {"GPKG", nullptr};
    std::int64_t ogrPeak = 0;
    {
        bench::LiveBytesWindow window;
        GDALDatasetH dataset = GDALOpenEx(Fixture().path().c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
        OGRLayerH layer = dataset ? GDALDatasetGetLayerByName(dataset, "lines") : nullptr;
        OGRFeatureH feature = nullptr;
        while (layer && (feature = OGR_L_GetNextFeature(layer)) != nullptr)
            OGR_F_Destroy(feature);
        if (dataset)
            GDALClose(dataset);
        ogrPeak = window.Peak();
    }
    state.counters["ogr_read_peak_MiB"] = static_cast<double>(ogrPeak) / kMiB;
    RegDeleteTreeW(HKEY_CURRENT_USER, kMemorySettingsPath);
    if (static_cast<double>(peak) > budget + workList) {
        char said[160];
        std::snprintf(said, sizeof said, "the walk's peak of %.1f MiB passes the budget of %.1f MiB and the work list",
                      static_cast<double>(peak) / kMiB, budget / kMiB);
        state.SkipWithError(said);
    }
}
BENCHMARK(TileCursorPeakMemory)->Name("TileCursor/PeakMemory")->Unit(benchmark::kMillisecond)->Iterations(1);

void TileCursorBaseline(benchmark::State& state)
{
    const bench::OpenedLayer opened(Fixture(), "lines");
    OGRLayerH layer = opened.layer();
    if (!layer) {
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
}
BENCHMARK(TileCursorBaseline)->Name("TileCursor/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
