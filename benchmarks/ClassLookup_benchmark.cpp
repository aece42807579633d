// The class-object lookup over a table of the library's size against a
// std::unordered_map of the same identifiers, and the whole
// DllGetClassObject of the loaded library, for a class it has and one it
// has not, against a map of class objects. The lookup must allocate
// nothing.
#include "benchmarks/AllocationCounter.h"

#include "com/loader.h"
#include "values/GPBoolean.h"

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

// The library as a host loads it, for as long as the program runs.
DllGetClassObjectFn LibraryEntry()
{
    static const DllGetClassObjectFn entry = [] {
        HMODULE module = LoadLibraryW(L"" VELTRAXIS_LIBRARY_PATH);
        return module ? GetProcAddressAs<DllGetClassObjectFn>(module, "DllGetClassObject") : nullptr;
    }();
    return entry;
}

// A class the library has (the boolean value) or one it has not.
CLSID AskedClass(bool hit)
{
    return hit ? kavo::CLSID_GPBoolean : MakeGuid("{0B5E1C3A-6D2F-4E7B-9A41-2C8D5F6E7A90}");
}

void DllGetClassObjectLibrary(benchmark::State& state, bool hit)
{
    const DllGetClassObjectFn getClassObject = LibraryEntry();
    if (!getClassObject) {
        state.SkipWithError("the library does not load");
        return;
    }
    const CLSID clsid = AskedClass(hit);
    for (auto _ : state) {
        IClassFactory* factory = nullptr;
        benchmark::DoNotOptimize(getClassObject(clsid, IClassFactory::iid, reinterpret_cast<void**>(&factory)));
        if (factory)
            factory->Release();
    }
}
BENCHMARK_CAPTURE(DllGetClassObjectLibrary, hit, true)->Name("DllGetClassObject/hit/Library");
BENCHMARK_CAPTURE(DllGetClassObjectLibrary, miss, false)->Name("DllGetClassObject/miss/Library");

// The same answers from a map of class objects: the found object asked
// for the interface, or CLASS_E_CLASSNOTAVAILABLE.
void DllGetClassObjectBaseline(benchmark::State& state, bool hit)
{
    const DllGetClassObjectFn getClassObject = LibraryEntry();
    std::unordered_map<GUID, ComPtr<IClassFactory>> objects;
    if (getClassObject) {
        for (const CLSID& id : Fixture().ids)
            objects.emplace(id, nullptr);
        ComPtr<IClassFactory> factory;
        getClassObject(kavo::CLSID_GPBoolean, IClassFactory::iid, factory.put_void());
        objects[kavo::CLSID_GPBoolean] = factory;
    }
    const CLSID clsid = AskedClass(hit);
    for (auto _ : state) {
        IClassFactory* factory = nullptr;
        HRESULT hr = CLASS_E_CLASSNOTAVAILABLE;
        if (const auto found = objects.find(clsid); found != objects.end() && found->second)
            hr = QueryTo<IClassFactory>(found->second, &factory);
        benchmark::DoNotOptimize(hr);
        if (factory)
            factory->Release();
    }
}
BENCHMARK_CAPTURE(DllGetClassObjectBaseline, hit, true)->Name("DllGetClassObject/hit/Baseline");
BENCHMARK_CAPTURE(DllGetClassObjectBaseline, miss, false)->Name("DllGetClassObject/miss/Baseline");

} // namespace
