// Paths recorded as missing, looked up among 10,000 entries: on the main
// thread against a std::set of the same standard forms (goal at most 2x),
// and from another thread, one main-thread round trip per call (reported).
#include "benchmarks/LibraryClasses.h"

#include "com/activation.h"
#include "com/unknown.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/FenwaCore.h"
#include "toolrunner/StandardizeCatalogPath.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "viewfound/RepositorySync.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kEntries = 10'000;

// Every second path asked for was recorded; the others were not.
std::vector<std::wstring> AskedPaths()
{
    std::vector<std::wstring> paths;
    // Neighbours share a project number: i = 0 gives "/data/project 0/./roads.shp" and i = 1 gives
    // "/data/project 0/missing.shp". The "/./" differs from the recorded text, so a hit depends on
    // the path being brought to its standard form.
    for (int i = 0; i < 2 * kEntries; ++i)
        paths.push_back(L"/data/project " + std::to_wstring(i / 2) + (i % 2 ? L"/missing.shp" : L"/./roads.shp"));
    return paths;
}

std::wstring Recorded(int i)
{
    return L"/data/project " + std::to_wstring(i) + L"/roads.shp";
}

// The thread's utilities object made anew, so that it sees the thread's
// role and the host application as they are now.
void ReleaseThreadUtilities()
{
    ComPtr<ISingleton> singleton;
    if (SUCCEEDED(CoGetClassObject(CLSID_GPUtilities, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid,
                                   singleton.put_void())))
        singleton->ReleaseInstance();
}

ComPtr<IGPUtilitiesImpl> FilledUtilities()
{
    ComPtr<IGPUtilitiesImpl> utilities;
    OxCreateInstance(CLSID_GPUtilities, utilities);
    for (int i = 0; i < kEntries; ++i)
        utilities->AddNonExistDataPathname(Recorded(i).c_str());
    return utilities;
}

void Lookups(benchmark::State& state, IGPUtilitiesImpl* utilities)
{
    // Built before the timed loop, so only the lookups are measured.
    const std::vector<std::wstring> asked = AskedPaths();
    std::size_t next = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        VARIANT_BOOL missing = VARIANT_FALSE;
        utilities->CheckNonExistDataPathname(asked[next].c_str(), &missing);
        found += missing ? 1 : 0;
        next = (next + 1) % asked.size();
    }
    // Even positions are the recorded ones, so five lookups (0 to 4) must find three, which is (5
    // + 1) / 2. The list has an even length, so the pattern holds when next wraps to 0.
    if (found != (static_cast<std::size_t>(state.iterations()) + 1) / 2)
        state.SkipWithError("the lookups did not find every recorded path");
}

void MissingDataPathsOnMain(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    FenwaCore::SetRunningInVynForTests(true);
    // Drops an object this thread may already have, so that FilledUtilities gets one made after
    // the host flag is set and the role is taken.
    ReleaseThreadUtilities();
    {
        RepositorySync::ServingScope main(RepositorySync::Role::Main);
        // Declared after the scope, so this reference is released while the thread still has its
        // main role.
        const ComPtr<IGPUtilitiesImpl> utilities = FilledUtilities();
        Lookups(state, utilities.get());
    }
    ReleaseThreadUtilities();
    FenwaCore::SetRunningInVynForTests(false);
}
BENCHMARK(MissingDataPathsOnMain)->Name("MissingDataPaths/Check/Library");

void MissingDataPathsSet(benchmark::State& state)
{
    std::set<std::wstring> recorded;
    for (int i = 0; i < kEntries; ++i) {
        BString standard;
        // The set holds standard forms, and each lookup below standardises its path too, so the
        // baseline pays for the same conversion inside its timing.
        GeoprocessingUtil::StandardizeCatalogPath(BString(Recorded(i)).get(), standard.put(), true);
        recorded.insert(standard.str());
    }
    const std::vector<std::wstring> asked = AskedPaths();
    std::size_t next = 0;
    for (auto _ : state) {
        BString standard;
        GeoprocessingUtil::StandardizeCatalogPath(BString(asked[next]).get(), standard.put(), true);
        benchmark::DoNotOptimize(recorded.contains(standard.str()));
        next = (next + 1) % asked.size();
    }
}
BENCHMARK(MissingDataPathsSet)->Name("MissingDataPaths/Check/Baseline");

void MissingDataPathsFromWorker(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    FenwaCore::SetRunningInVynForTests(true);
    // Points at a scope on the other thread's stack, so it may be used only until that thread
    // leaves its function.
    RepositorySync::ServingScope* serving = nullptr;
    std::atomic<bool> ready{false};
    std::thread main([&] {
        RepositorySync::ServingScope scope(RepositorySync::Role::Main);
        {
            const ComPtr<IGPUtilitiesImpl> utilities = FilledUtilities();
            // Stored before ready is set. The atomic store makes the pointer visible to the thread
            // that waits for ready, so the order of these two lines matters.
            serving = &scope;
            ready = true;
            scope.Serve();
        }
        // The inner block has released its reference by now, and the scope is still open while the
        // thread's object goes.
        ReleaseThreadUtilities();
    });
    while (!ready)
        std::this_thread::yield();
    // Waits until the other thread holds the main role and its paths are recorded, and only then
    // lets this thread make a new object.
    ReleaseThreadUtilities();
    {
        // The block ends the worker's reference before its object is released and before serving
        // stops.
        ComPtr<IGPUtilitiesImpl> worker;
        OxCreateInstance(CLSID_GPUtilities, worker);
        Lookups(state, worker.get());
    }
    ReleaseThreadUtilities();
    // Has to come before join: the thread goes on to its clean-up only when Serve returns, and the
    // scope is gone once the thread has ended.
    serving->Stop();
    main.join();
    FenwaCore::SetRunningInVynForTests(false);
}
BENCHMARK(MissingDataPathsFromWorker)->Name("MissingDataPaths/CheckFromWorker/Library");

} // namespace
