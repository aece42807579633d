// Feeds arbitrary bytes, as a serialized graph, to the utilities object's
// LoadGraph: only the two chart classes may come back (any other class
// named in the bytes is refused before it is made), a failure hands out
// nothing, and a chart that loads serializes and loads again. No exception
// may escape and nothing may leak.
#include "ValueFuzzing.h"

#include "charting/GraphObjects.h"
#include "oxbase/VariantBytes.h"
#include "veltraxis/IGPGraphUtilities.h"

#include <cstdint>
#include <vector>

namespace {

using namespace valuefuzzing;

ComPtr<IGPGraphUtilities> Utilities()
{
    ComPtr<IGPGraphUtilities> utilities;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_GPUtilities, utilities) == S_OK && utilities);
    return utilities;
}

Variant BytesVariant(const std::uint8_t* data, std::size_t size)
{
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data, static_cast<ULONG>(size), stream.put()) == S_OK);
    Variant bytes;
    VALUE_FUZZ_CHECK(OxVariantFromStream(stream.get(), bytes.put()) == S_OK);
    return bytes;
}

bool IsChartClass(IUnknown* object)
{
    CLSID clsid{};
    auto persist = QueryAs<IPersist>(object);
    return persist && SUCCEEDED(persist->GetClassID(&clsid)) &&
           (clsid == CLSID_GraphObject || clsid == CLSID_SpmGraphObject);
}

} // namespace

// Serialized charts of both classes, with series, a title and a note.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    InstallClasses();
    auto utilities = Utilities();
    for (const CLSID& clsid : {CLSID_GraphObject, CLSID_SpmGraphObject}) {
        ComPtr<IGraphContent> chart;
        VALUE_FUZZ_CHECK(OxCreateInstance(clsid, chart) == S_OK && chart);
        VALUE_FUZZ_CHECK(chart->AddSeries(BString(L"line").get(), nullptr) == S_OK);
        VALUE_FUZZ_CHECK(chart->AddSeries(BString(L"bar").get(), nullptr) == S_OK);
        VALUE_FUZZ_CHECK(chart->SetTitle(nullptr) == S_OK && chart->AddNote(nullptr) == S_OK);
        VALUE_FUZZ_CHECK(QueryAs<IGraphName>(chart.get())->put_Name(BString(L"Sales Q1").get()) == S_OK);
        Variant stored;
        VALUE_FUZZ_CHECK(utilities->SaveGraph(chart.get(), stored.put()) == S_OK);
        std::vector<BYTE> bytes;
        VALUE_FUZZ_CHECK(OxVariantBytes(stored.get(), bytes));
        seeds.Add(Bytes(bytes.begin(), bytes.end()));
    }
    seeds.Word(CLSID_GraphObject);
    seeds.Word(CLSID_SpmGraphObject);
    seeds.Word(CLSID_GraphElement);
    seeds.Word(kavo::CLSID_GPString);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        InstallClasses();
        auto utilities = Utilities();
        const Variant bytes = BytesVariant(data, size);
        ComPtr<IUnknown> graph;
        const HRESULT loaded = utilities->LoadGraph(bytes.get(), graph.put());
        VALUE_FUZZ_CHECK(SUCCEEDED(loaded) || !graph);
        if (!graph)
            return 0;
        VALUE_FUZZ_CHECK(IsChartClass(graph.get()));
        Variant again;
        VALUE_FUZZ_CHECK(utilities->SaveGraph(graph.get(), again.put()) == S_OK);
        ComPtr<IUnknown> reloaded;
        VALUE_FUZZ_CHECK(utilities->LoadGraph(again.get(), reloaded.put()) == S_OK);
        VARIANT_BOOL equal = VARIANT_FALSE;
        VALUE_FUZZ_CHECK(QueryAs<IClone>(graph.get())->IsEqual(QueryAs<IClone>(reloaded.get()).get(), &equal) == S_OK);
        VALUE_FUZZ_CHECK(equal == VARIANT_TRUE);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
