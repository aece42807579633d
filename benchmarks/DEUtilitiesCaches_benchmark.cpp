// The data element utilities' caches against a std::unordered_map keyed by
// the same key text (the path folded and put in its standard form), built
// the same way on every look-up: FindCachedDataset hitting and missing among
// ten cached workspaces, and FindInOpenedDatasetCache hitting.
#include "dataelements/DEUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/StandardizeCatalogPath.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A workspace of a local database that is also its own dataset.
class CachedData final : public kavo::Unknown, public IWorkspace, public IDataset {
    KAVO_INTERFACES(CachedData, IWorkspace, IDataset)

public:
    CachedData() : Unknown(nullptr) {}
    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        CLEAR_OUT_OR_RETURN(factory);
        return E_NOTIMPL;
    }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    // The one question this object answers with a value; its other interface methods here return
    // E_NOTIMPL.
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 1;
        return S_OK;
    }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        return E_NOTIMPL;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    // Private, so outside code can neither put the object on the stack nor delete it; it has to
    // end through its reference count.
    ~CachedData() override = default;
};

std::wstring PathOf(int i) { return L"C:\\Data\\Project" + std::to_wstring(i) + L"\\Parcels.gdb"; }

// The key both sides build: folded, then in its standard form.
std::wstring Key(std::wstring_view path, bool absolute)
{
    // Only the standard form is made here. Folding is left to the callers, and its place differs:
    // before this call for the baseline map, after it for the opened map.
    BString in(path);
    BString out;
    GeoprocessingUtil::StandardizeCatalogPath(in.get(), out.put(), absolute);
    return std::wstring(out.view());
}

struct Setup {
    // attach takes over the reference that new gave, without adding another.
    Setup() : object(new kavo::DEUtilities(nullptr)), data(ComPtr<IWorkspace>::attach(new CachedData()))
    {
        // All ten paths lead to the same object, in the library's cache and in the baseline map
        // alike. The map's key has to be built with the same steps and the same false flag as in
        // FindBaseline, or the look-ups there would miss.
        for (int i = 0; i < 10; ++i) {
            BString path(PathOf(i));
            object->AddDatasetToCache(path.get(), data.get());
            baseline.emplace(Key(kavo::FoldedText(PathOf(i)), false), ComPtr<IUnknown>(data.get()));
        }
        // Stored as "Roads" but asked for later as "ROADS", so a hit depends on the case being
        // folded.
        object->AddToOpenedDatasetCache(PathOf(3) + L"\\Roads", data.get());
        opened.emplace(kavo::FoldedText(Key(PathOf(3) + L"\\Roads", true)), ComPtr<IUnknown>(data.get()));
    }
    // The object is held by a plain pointer, so its reference is given up here. This body runs
    // before the members are destroyed, so data still holds its workspace at that point.
    ~Setup() { object->Release(); }
    kavo::DEUtilities* object;
    ComPtr<IWorkspace> data;
    std::unordered_map<std::wstring, ComPtr<IUnknown>> baseline;
    std::unordered_map<std::wstring, ComPtr<IUnknown>> opened;
};

// Built on the first call and then shared by every benchmark of this group. The callers ask for it
// before their timed loops, so filling the caches is not measured.
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void FindLibrary(benchmark::State& state, const std::wstring& path)
{
    IDEUtilitiesImpl* impl = TheSetup().object;
    BString text(path);
    // The text is converted once before the loop. Each pass starts with an empty pointer and
    // releases what it found, so that release is part of the time.
    for (auto _ : state) {
        ComPtr<IUnknown> found;
        benchmark::DoNotOptimize(impl->FindCachedDataset(text.get(), found.put()));
    }
}

void FindBaseline(benchmark::State& state, const std::wstring& path)
{
    const auto& map = TheSetup().baseline;
    BString text(path);
    for (auto _ : state) {
        ComPtr<IUnknown> found;
        // The key is rebuilt in every pass on purpose: the time covers folding, standardizing and
        // hashing, not the map's find alone.
        const auto at = map.find(Key(kavo::FoldedText(text.view()), false));
        if (at != map.end())
            found = at->second;
        benchmark::DoNotOptimize(found.get());
    }
}

// Differs from the cached "C:\Data\Project7\Parcels.gdb" only in case, so folding both gives the
// same text.
void HitLibrary(benchmark::State& state) { FindLibrary(state, L"c:\\data\\PROJECT7\\parcels.gdb"); }
void HitBaseline(benchmark::State& state) { FindBaseline(state, L"c:\\data\\PROJECT7\\parcels.gdb"); }
// Only Project0 to Project9 are cached, so Project11 misses, even though its path begins like that
// of Project1.
void MissLibrary(benchmark::State& state) { FindLibrary(state, L"C:\\Data\\Project11\\Parcels.gdb"); }
void MissBaseline(benchmark::State& state) { FindBaseline(state, L"C:\\Data\\Project11\\Parcels.gdb"); }
BENCHMARK(HitLibrary)->Name("DEUtilitiesCachesFindHit/Library");
BENCHMARK(HitBaseline)->Name("DEUtilitiesCachesFindHit/Baseline");
BENCHMARK(MissLibrary)->Name("DEUtilitiesCachesFindMiss/Library");
BENCHMARK(MissBaseline)->Name("DEUtilitiesCachesFindMiss/Baseline");

const std::wstring kOpened = PathOf(3) + L"\\ROADS";

void OpenedLibrary(benchmark::State& state)
{
    kavo::DEUtilities* object = TheSetup().object;
    for (auto _ : state) {
        ComPtr<IDataset> dataset;
        benchmark::DoNotOptimize(object->FindInOpenedDatasetCache(kOpened, nullptr, dataset.put()));
    }
}
BENCHMARK(OpenedLibrary)->Name("DEUtilitiesCachesOpenedHit/Library");

void OpenedBaseline(benchmark::State& state)
{
    const auto& map = TheSetup().opened;
    for (auto _ : state) {
        ComPtr<IDataset> dataset;
        // Standard form first, with the true flag, and folding second, the order in which Setup
        // made the opened map's key.
        const auto at = map.find(kavo::FoldedText(Key(kOpened, true)));
        // The map holds plain IUnknown pointers, so a hit still has to be asked for IDataset. The
        // reference this gives is released when dataset goes out of scope at the end of the pass.
        if (at != map.end())
            at->second->QueryInterface(IDataset::iid, dataset.put_void());
        benchmark::DoNotOptimize(dataset.get());
    }
}
BENCHMARK(OpenedBaseline)->Name("DEUtilitiesCachesOpenedHit/Baseline");

} // namespace
