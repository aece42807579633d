// The class-object lookup over a table of the library's size against a
// std::unordered_map of the same identifiers. The lookup must allocate
// nothing.
#include "benchmarks/AllocationCounter.h"

#include "domains/GPCodedValueDomain.h"
#include "server/ClassTableLookup.h"
#include "server/CoclassTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kRows = 286;

// A table of kRows rows with random identifiers; every row's factory makes
// a coded-value domain, which the lookup never asks for.
struct LookupFixture {
    LookupFixture()
    {
        ids.resize(kRows);
        for (CLSID& id : ids)
            CoCreateGuid(&id);
        for (const CLSID& id : ids)
            descriptions.push_back(kavo::ClassRow<kavo::GPCodedValueDomain>(id, L"Row"));
        table = std::make_unique<kavo::CoclassTable>(descriptions);
        lookup = std::make_unique<kavo::ClassTableLookup>(table->Rows());
        lookup->EnsureBuilt();
        for (const kavo::CoclassRow& row : table->Classes())
            map.emplace(*row.clsid, &row);
    }

    std::vector<CLSID> ids;
    std::vector<kavo::CoclassDescription> descriptions;
    std::unique_ptr<kavo::CoclassTable> table;
    std::unique_ptr<kavo::ClassTableLookup> lookup;
    std::unordered_map<GUID, const kavo::CoclassRow*> map;
};

LookupFixture& Fixture()
{
    static LookupFixture fixture;
    return fixture;
}

void ClassLookupLibrary(benchmark::State& state)
{
    LookupFixture& fixture = Fixture();
    std::size_t i = 0;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.lookup->Find(fixture.ids[i]));
        i = i + 1 == kRows ? 0 : i + 1;
    }
    const std::size_t allocations = bench::AllocationCount() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("the class-object lookup allocated memory");
}
BENCHMARK(ClassLookupLibrary)->Name("ClassLookup/Library");

void ClassLookupBaseline(benchmark::State& state)
{
    LookupFixture& fixture = Fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.map.find(fixture.ids[i]));
        i = i + 1 == kRows ? 0 : i + 1;
    }
}
BENCHMARK(ClassLookupBaseline)->Name("ClassLookup/Baseline");

} // namespace
