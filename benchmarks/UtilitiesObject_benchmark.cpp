// The thread's utilities object obtained as callers do (creation by class
// identifier, the public face, release: every domain check and extent does
// it) against a thread_local pointer with AddRef and Release, goal at most
// 3x and no allocation per call; and a message text through the object
// against the message manager's own, goal at most 1.2x.
#include "benchmarks/AllocationCounter.h"
#include "benchmarks/LibraryClasses.h"

#include "com/activation.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessageManager.h"
#include "veltraxis/IGPUtilities.h"

#include <benchmark/benchmark.h>

namespace {

void UtilitiesObjectCreated(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    ComPtr<IGPUtilities4> kept; // the thread's object lives across the loop
    OxCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_ALL, IGPUtilities4::iid, kept.put_void());
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        ComPtr<IGPUtilities4> utilities;
        OxCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_ALL, IGPUtilities4::iid, utilities.put_void());
        benchmark::DoNotOptimize(utilities.get());
    }
    const std::size_t allocations = bench::AllocationCount() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("obtaining the thread's utilities object allocated memory");
}
BENCHMARK(UtilitiesObjectCreated)->Name("UtilitiesObject/Created/Library");

void UtilitiesObjectThreadLocal(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    thread_local ComPtr<IGPUtilities4> kept;
    if (!kept)
        OxCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_ALL, IGPUtilities4::iid, kept.put_void());
    for (auto _ : state) {
        ComPtr<IGPUtilities4> utilities(kept.get());
        benchmark::DoNotOptimize(utilities.get());
    }
}
BENCHMARK(UtilitiesObjectThreadLocal)->Name("UtilitiesObject/Created/Baseline");

void UtilitiesObjectMessage(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    ComPtr<IGPMessageManager> messages;
    OxCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_ALL, IGPMessageManager::iid, messages.put_void());
    for (auto _ : state) {
        BString text;
        messages->GetMessage(800, text.put());
        benchmark::DoNotOptimize(text.get());
    }
}
BENCHMARK(UtilitiesObjectMessage)->Name("UtilitiesObject/GetMessage/Library");

void UtilitiesObjectManagerMessage(benchmark::State& state)
{
    ComPtr<IGPMessageManager> manager;
    OxCreateInstance(CLSID_GPMessageManager, nullptr, CLSCTX_ALL, IGPMessageManager::iid, manager.put_void());
    for (auto _ : state) {
        BString text;
        manager->GetMessage(800, text.put());
        benchmark::DoNotOptimize(text.get());
    }
}
BENCHMARK(UtilitiesObjectManagerMessage)->Name("UtilitiesObject/GetMessage/Baseline");

} // namespace
