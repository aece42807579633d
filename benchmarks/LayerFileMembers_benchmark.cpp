// OpenDatasetFromPath answered from the layer-file member cache, with 10
// and with 1,000 remembered path texts (the cache keeps its 17 buckets, so
// its chains grow), against a std::unordered_map from the same key text to
// the member, which hands the member out with one reference added.
#include "dataelements/DEUtilities.h"

#include "com/activation.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/LayerDocument.h"
#include "oxbase/BString.h"
#include "server/ClassFactory.h"
#include "storefound/ITable.h"
#include "utilities/core/GPCIMRepository.h"
#include "utilities/core/GPUtilities.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

std::wstring PathOf(int i) { return L"C:\\work\\roads" + std::to_wstring(i) + L".lyrx\\Transport\\Roads"; }

struct Setup {
    explicit Setup(int entries)
    {
        // The static guard registers the two classes once, although Setup is constructed twice.
        static const bool installed = [] {
            for (const auto& [clsid, made] :
                 {std::pair<const CLSID*, IClassFactory*>{&CLSID_GPCIMRepository,
                                                          new kavo::ClassFactory<kavo::GPCIMRepository>()},
                  {&CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>()}}) {
                (void)CoRegisterPlatformClass(*clsid, made);
                made->Release();
            }
            return true;
        }();
        (void)installed;
        // Held as a raw pointer, so the destructor's Release is what gives this object back.
        object = new kavo::DEUtilities(nullptr);
        ComPtr<IGPUtilitiesImpl> utilities;
        (void)CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilitiesImpl::iid,
                               utilities.put_void());
        ComPtr<IUnknown> made;
        (void)utilities->get_AppRepository(made.put());
        auto repository = QueryAs<ICIMRepository>(made.get());
        ComPtr<IUnknown> definition, member;
        (void)docmodel::NewMemberDefinition(CIMMemberKind::Layer, L"Roads", L"", nullptr, definition.put());
        // One definition is stored under this path, and the loop below records the same path for
        // each layer-file text. All the texts therefore lead to a single member, and only the
        // number of keys differs between the sizes.
        BString path(L"CIMPATH=internal_map/Roads1.json");
        (void)repository->AddDefinition(definition.get(), path.get(), nullptr);
        (void)repository->GetMapMember(definition.get(), member.put());
        for (int i = 0; i < entries; ++i) {
            // Both containers get identical key texts, from PathOf(0) up to PathOf(entries - 1),
            // so the two benchmarks look up the same key among the same neighbours.
            object->RecordLayerFileMember(PathOf(i), std::wstring(path.view()));
            baseline.emplace(PathOf(i), member);
        }
    }
    ~Setup() { object->Release(); }
    kavo::DEUtilities* object;
    std::unordered_map<std::wstring, ComPtr<IUnknown>> baseline;
};

// The first call builds both sizes, whichever is asked for. Callers take the reference before
// their timed loop, which keeps the filling out of the figures. Any argument other than 10 gives
// the large setup.
Setup& TheSetup(int entries)
{
    static Setup ten(10);
    static Setup thousand(1000);
    return entries == 10 ? ten : thousand;
}

void Library(benchmark::State& state)
{
    Setup& setup = TheSetup(static_cast<int>(state.range(0)));
    // Index 7 is below 10, so this path is recorded in the small setup as well as in the large
    // one.
    BString text(PathOf(7));
    for (auto _ : state) {
        // Declared inside the loop, so each round also pays for releasing the member it received.
        ComPtr<IDataset> member;
        benchmark::DoNotOptimize(setup.object->OpenDatasetFromPath(text.get(), member.put()));
    }
}
BENCHMARK(Library)->Name("LayerFileMembers/Library")->Arg(10)->Arg(1000);

void Baseline(benchmark::State& state)
{
    Setup& setup = TheSetup(static_cast<int>(state.range(0)));
    BString text(PathOf(7));
    for (auto _ : state) {
        ComPtr<IDataset> member;
        std::wstring key(text.view());
        // PathOf(7) has no forward slash, so the key stays as it is, but the copy and the scan are
        // still part of the measured work.
        std::replace(key.begin(), key.end(), L'/', L'\\');
        const auto at = setup.baseline.find(key);
        // The query adds the reference that the ComPtr drops at the end of the round.
        if (at != setup.baseline.end())
            (void)at->second->QueryInterface(IDataset::iid, member.put_void());
        benchmark::DoNotOptimize(member.get());
    }
}
BENCHMARK(Baseline)->Name("LayerFileMembers/Baseline")->Arg(10)->Arg(1000);

} // namespace
