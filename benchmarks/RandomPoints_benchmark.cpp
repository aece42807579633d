// 100,000 random points in a thin winding strip of 10,000 vertices, through
// the generator value as a tool asks for them. Polygon sampling costs about
// the points times a small constant, whatever the vertices: an optimized
// build makes this case within 0.5 s (about 0.15 s, setup included, on the
// benchmark machine), where sampling by the polygon's envelope took over
// 90 s and made some 2,000 points.
#include "benchmarks/LibraryClasses.h"
#include "com/safearray.h"
#include "geometry/Geometry.h"
#include "oxbase/OxCreateInstance.h"
#include "values/GPRandomNumberGenerator.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr LONG kPoints = 100000;
constexpr int kVerticesPerSide = 5000;

// A strip one unit wide along a wave across a 1000 by 1000 square, its
// upper side out and its lower side back.
ComPtr<IGeometry> ThinStrip()
{
    ComPtr<IPointCollection> strip;
    OxCreateInstance(CLSID_Polygon, strip);
    const auto middle = [](double x) { return x + 40 * std::sin(x / 25); };
    for (int i = 0; i < kVerticesPerSide; ++i) {
        const double x = 1000.0 * i / (kVerticesPerSide - 1);
        strip->AddPointCoords(x, middle(x) + 0.5);
    }
    for (int i = kVerticesPerSide - 1; i >= 0; --i) {
        const double x = 1000.0 * i / (kVerticesPerSide - 1);
        strip->AddPointCoords(x, middle(x) - 0.5);
    }
    return QueryAs<IGeometry>(strip.get());
}

void PointsInAThinStrip(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    auto* made = new kavo::GPRandomNumberGenerator(nullptr);
    auto generator = QueryAs<IGPRandomNumberGeneratorImpl>(made->NonDelegatingUnknown());
    made->Release();
    QueryAs<IGPRandomNumberGenerator>(generator.get())->SetSeed(1, RandomGenerator::ACM599);
    const ComPtr<IGeometry> strip = ThinStrip();
    LONG total = 0;
    for (auto _ : state) {
        VARIANT points;
        VariantInit(&points);
        LONG count = 0;
        generator->GenerateRandomPoints(strip.get(), kPoints, 0, &points, &count);
        total += count;
        VariantClear(&points);
    }
    state.counters["points per call"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(PointsInAThinStrip)->Name("RandomPoints/ThinStrip10000Vertices")->Unit(benchmark::kMillisecond);

} // namespace
