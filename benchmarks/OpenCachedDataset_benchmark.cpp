// OpenDatasetFromPathCached of a warm path on a worker thread against a
// std::unordered_map look-up under the same key (the path in its standard
// form, folded) that hands out one reference.
#include "dataelements/DEUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "toolrunner/StandardizeCatalogPath.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

namespace {

// An opened dataset: the cache only keeps it and hands it out.
class OpenedDataset final : public kavo::Unknown, public IDataset {
    KAVO_INTERFACES(OpenedDataset, IDataset)

public:
    OpenedDataset() : Unknown(nullptr) {}
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 5;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        return E_NOTIMPL;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    // With the destructor private, an object can't live on the stack or be deleted from outside;
    // it ends through its reference count.
    ~OpenedDataset() override = default;
};

const std::wstring kPath = L"C:\\Data\\Project3\\Parcels.gdb\\Roads";

// Standardizes the path first and folds its case second, so two spellings that differ only in case
// give one key. The map is filled and searched through this same function; a key made any other
// way could miss.
std::wstring KeyOf(const std::wstring& path)
{
    BString in(path);
    BString out;
    GeoprocessingUtil::StandardizeCatalogPath(in.get(), out.put(), true);
    return kavo::FoldedText(out.view());
}

// Puts one dataset under one path into both the cache and the map, so the two benchmarks look up
// the same thing. The destructor's body runs before the members go, so the utilities object is
// released while data and baseline still hold the dataset.
struct Setup {
    Setup() : object(new kavo::DEUtilities(nullptr)), data(ComPtr<IDataset>::attach(new OpenedDataset()))
    {
        object->AddToOpenedDatasetCache(kPath, data.get());
        baseline.emplace(KeyOf(kPath), ComPtr<IUnknown>(data.get()));
    }
    ~Setup() { object->Release(); }
    kavo::DEUtilities* object;
    ComPtr<IDataset> data;
    std::unordered_map<std::wstring, ComPtr<IUnknown>> baseline;
};

// Built on the first call, which both benchmarks make ahead of their loops, so filling the cache
// and the map is not timed.
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void OpenLibrary(benchmark::State& state)
{
    IDEUtilities* utilities = TheSetup().object;
    // Spelled in another case than kPath, so a hit depends on the folding of the key.
    BString path(L"c:\\data\\PROJECT3\\parcels.gdb\\roads");
    for (auto _ : state) {
        ComPtr<IDataset> dataset;
        benchmark::DoNotOptimize(utilities->OpenDatasetFromPathCached(path.get(), nullptr, dataset.put()));
    }
}
BENCHMARK(OpenLibrary)->Name("OpenCachedDataset/Library");

void OpenBaseline(benchmark::State& state)
{
    const auto& map = TheSetup().baseline;
    BString path(L"c:\\data\\PROJECT3\\parcels.gdb\\roads");
    for (auto _ : state) {
        ComPtr<IDataset> dataset;
        // The key is made anew in each round, so standardizing and folding count in the baseline's
        // time. A miss would leave dataset null and raise no error.
        const auto at = map.find(KeyOf(std::wstring(path.view())));
        if (at != map.end())
            at->second->QueryInterface(IDataset::iid, dataset.put_void());
        benchmark::DoNotOptimize(dataset.get());
    }
}
BENCHMARK(OpenBaseline)->Name("OpenCachedDataset/Baseline");

} // namespace
