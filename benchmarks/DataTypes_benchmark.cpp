// GetDataType of the thread's data type factory against a hash map of the
// names: one cached row, every one of the 85 names in turn (most of whose
// classes this build cannot create), and a name that is no row. A lookup
// must allocate nothing.
#include "benchmarks/AllocationCounter.h"
#include "benchmarks/LibraryClasses.h"

#include "framework/DataTypeDescriptors.h"
#include "framework/GPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <benchmark/benchmark.h>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

ComPtr<IGPDataTypeFactory> ThreadFactory()
{
    bench::InstallLibraryClasses();
    ComPtr<IGPDataTypeFactory> factory;
    OxCreateInstance(CLSID_GPDataTypeFactory, factory);
    return factory;
}

std::vector<BString> AllNames()
{
    std::vector<BString> names;
    for (const kavo::DataTypeDescriptor& row : kavo::DataTypeDescriptors())
        names.emplace_back(row.name);
    return names;
}

// The names asked in turn by each case.
std::vector<BString> NamesOf(int which)
{
    switch (which) {
    case 0: return {BString(L"GPDouble")};
    case 1: return AllNames();
    default: return {BString(L"GPNoSuchType")};
    }
}

void GetDataTypeLibrary(benchmark::State& state, int which)
{
    ComPtr<IGPDataTypeFactory> factory = ThreadFactory();
    if (!factory) {
        state.SkipWithError("no data type factory");
        return;
    }
    const std::vector<BString> names = NamesOf(which);
    for (const BString& name : names) { // fills the slots that can be filled
        ComPtr<IGPDataType> type;
        factory->GetDataType(name.get(), type.put());
    }
    std::size_t i = 0;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        IGPDataType* type = nullptr;
        benchmark::DoNotOptimize(factory->GetDataType(names[i].get(), &type));
        if (type)
            type->Release();
        i = i + 1 == names.size() ? 0 : i + 1;
    }
    const std::size_t allocations = bench::AllocationCount() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("GetDataType allocated memory");
}

// The rows' objects in a hash map by name; a row without an object answers
// a failure, as the factory does.
void GetDataTypeBaseline(benchmark::State& state, int which)
{
    ComPtr<IGPDataTypeFactory> factory = ThreadFactory();
    std::unordered_map<std::wstring_view, ComPtr<IGPDataType>> types;
    for (const BString& name : AllNames()) {
        ComPtr<IGPDataType> type;
        factory->GetDataType(name.get(), type.put());
        types.emplace(name.view(), type);
    }
    const std::vector<BString> names = NamesOf(which);
    std::size_t i = 0;
    for (auto _ : state) {
        IGPDataType* type = nullptr;
        HRESULT hr = E_FAIL;
        if (const auto found = types.find(names[i].view()); found != types.end() && found->second) {
            type = found->second.get();
            type->AddRef();
            hr = S_OK;
        }
        benchmark::DoNotOptimize(hr);
        if (type)
            type->Release();
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}

BENCHMARK_CAPTURE(GetDataTypeLibrary, case0, 0)->Name("GetDataType/cached/Library");
BENCHMARK_CAPTURE(GetDataTypeBaseline, case0, 0)->Name("GetDataType/cached/Baseline");
BENCHMARK_CAPTURE(GetDataTypeLibrary, case1, 1)->Name("GetDataType/all 85 names/Library");
BENCHMARK_CAPTURE(GetDataTypeBaseline, case1, 1)->Name("GetDataType/all 85 names/Baseline");
BENCHMARK_CAPTURE(GetDataTypeLibrary, case2, 2)->Name("GetDataType/unknown name/Library");
BENCHMARK_CAPTURE(GetDataTypeBaseline, case2, 2)->Name("GetDataType/unknown name/Baseline");

} // namespace
