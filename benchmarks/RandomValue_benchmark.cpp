// A million draws of GetRandomValue("NORMAL 0 1") from the generator value
// against the same Boost normal distribution on the same engine (ACM599,
// seed 1): the ratio shows what the value's text check and dispatch cost
// over the draw itself.
#include "benchmarks/LibraryClasses.h"
#include "oxbase/BString.h"
#include "oxbase/RandomGenerator.h"
#include "values/GPRandomNumberGenerator.h"

#include <benchmark/benchmark.h>

#include <boost/random/normal_distribution.hpp>

namespace {

constexpr int kDraws = 1000000;

void DrawLibrary(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    auto* made = new kavo::GPRandomNumberGenerator(nullptr);
    auto generator = QueryAs<IGPRandomNumberGenerator>(made->NonDelegatingUnknown());
    made->Release();
    generator->SetSeed(1, RandomGenerator::ACM599);
    BString normal(L"NORMAL 0 1");
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kDraws; ++i) {
            double value = 0;
            generator->GetRandomValue(normal.get(), &value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(DrawLibrary)->Name("RandomValue/Normal/Library")->Unit(benchmark::kMillisecond);

void DrawBaseline(benchmark::State& state)
{
    RandomGenerator::Acm599 engine;
    engine.z = 4 * 1 + 1;
    boost::random::normal_distribution<double> normal(0, 1);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kDraws; ++i)
            sum += normal(engine);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(DrawBaseline)->Name("RandomValue/Normal/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
