// Feeds arbitrary input to the tag texts of graphs. The first byte picks:
// FindTagValue and FindTagValues on the text (each value lies inside the
// text, the position never moves back, and a value never holds a ";"); a
// graph data table's SetAsText (a text it refuses leaves it as it was, one
// it takes and prints reads back to the same text); or a chart's stored
// form (a chart that reads writes itself again and reads back equal). No
// exception may escape and nothing may leak.
#include "ValueFuzzing.h"

#include "charting/GraphObjects.h"
#include "toolrunner/GeoprocessingTags.h"
#include "oxbase/VariantBytes.h"
#include "utilities/core/GraphStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

// The numeric values matter: WriteSeeds writes one as the first byte of each seed it adds, and
// LLVMFuzzerTestOneInput takes that byte modulo kFormCount to choose the check. Byte 1 gives
// Table, and so does byte 4, since 4 % 3 is 1.
enum class Form { Tags, Table, Chart };
// Must equal the number of Form values. A smaller count would leave the last form unreached, and a
// larger one would send the extra remainder to CheckTable, the final else of the dispatch.
constexpr int kFormCount = 3;

void CheckTags(const std::wstring& text)
{
    // The empty tag is tried along with real ones, so a search for no name at all must keep the
    // same rules.
    for (const wchar_t* tag : {L"series", L"x", L"data", L""}) {
        std::size_t position = 0;
        // The cap bounds the work for a text that repeats a tag many times; values after the 64th
        // are not looked at.
        for (int i = 0; i < 64; ++i) {
            const std::size_t before = position;
            const std::wstring value = GeoprocessingUtil::FindTagValue(position, text, tag);
            // Going back is tolerated only once the search had already reached the end. In a text
            // of 10 characters, a search begun at 4 must stop at 4 or later, while one begun at 10
            // may leave any position up to 10.
            VALUE_FUZZ_CHECK(position >= before || before >= text.size());
            VALUE_FUZZ_CHECK(position <= text.size());
            VALUE_FUZZ_CHECK(value.find(L';') == std::wstring::npos);
            VALUE_FUZZ_CHECK(value.empty() || text.find(value) != std::wstring::npos);
            if (value.empty())
                break;
        }
    }
    const std::vector<std::wstring> names{L"data", L"x", L"y", L"label", L"series"};
    const auto values = GeoprocessingUtil::FindTagValues(text, names);
    // One value per name is required even when the text lacks some of the tags, so five names give
    // five values.
    VALUE_FUZZ_CHECK(values.size() == names.size());
}

void CheckTable(const std::wstring& text)
{
    EnterEmptyFolder();
    ComPtr<IGPValue> table = NewStartingValue(Kind::GraphDataTable);
    // Never written to, so it stays the reference for what a refused text must leave behind.
    ComPtr<IGPValue> before = NewStartingValue(Kind::GraphDataTable);
    ComPtr<IGPMessage> message;
    const HRESULT hr = table->SetAsText(BString(text).get(), message.put());
    VALUE_FUZZ_CHECK(hr == S_OK || hr == S_FALSE || hr == E_OUTOFMEMORY);
    if (hr == S_FALSE)
        VALUE_FUZZ_CHECK(SameValue(table.get(), before.get()));
    if (hr != S_OK)
        return;
    // A table that took the text may still fail to print, and then there is nothing to read back.
    BString printed;
    if (FAILED(table->GetAsText(printed.put())))
        return;
    ComPtr<IGPValue> again = NewValue(Kind::GraphDataTable);
    ComPtr<IGPMessage> againMessage;
    VALUE_FUZZ_CHECK(again->SetAsText(printed.get(), againMessage.put()) == S_OK);
    BString reprinted;
    VALUE_FUZZ_CHECK(again->GetAsText(reprinted.put()) == S_OK);
    // Compares the two printed texts, not the input, so the table may print an accepted text in
    // another form, but that form must then be stable.
    VALUE_FUZZ_CHECK(reprinted.view() == printed.view());
}

void CheckChart(const std::uint8_t* data, std::size_t size)
{
    Variant stored;
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data, static_cast<ULONG>(size), stream.put()) == S_OK);
    VALUE_FUZZ_CHECK(OxVariantFromStream(stream.get(), stored.put()) == S_OK);
    ComPtr<IUnknown> chart;
    const HRESULT loaded = kavo::LoadGraphObject(stored.get(), chart.put());
    VALUE_FUZZ_CHECK(SUCCEEDED(loaded) || !chart);
    // A load may succeed and still hand out no chart; that ends the check without a failure.
    if (!chart)
        return;
    Variant saved;
    VALUE_FUZZ_CHECK(kavo::SaveGraphObject(chart.get(), saved.put()) == S_OK);
    ComPtr<IUnknown> again;
    VALUE_FUZZ_CHECK(kavo::LoadGraphObject(saved.get(), again.put()) == S_OK);
    VARIANT_BOOL equal = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(QueryAs<IClone>(chart.get())->IsEqual(QueryAs<IClone>(again.get()).get(), &equal) == S_OK);
    VALUE_FUZZ_CHECK(equal == VARIANT_TRUE);
}

} // namespace

// Tag texts, the texts of tables that read, and charts' stored forms.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    const wchar_t* texts[] = {L"series=line data=roads.csv x=POP y=AREA", L"name=New York x=1; series=bar y=2",
                              L"series=SPM@Series data=a.csv x=a y=b; series=bar data=b.csv x=c y=d label=e"};
    for (const wchar_t* text : texts) {
        seeds.Add(static_cast<std::uint8_t>(Form::Tags), Text::Utf16, text);
        seeds.Add(static_cast<std::uint8_t>(Form::Table), Text::Utf16, text);
    }
    BString starting;
    VALUE_FUZZ_CHECK(NewStartingValue(Kind::GraphDataTable)->GetAsText(starting.put()) == S_OK);
    seeds.Add(static_cast<std::uint8_t>(Form::Table), Text::Utf16, starting.view());
    // Only the raw bytes of the saved variant go into the seed, because CheckChart wraps its input
    // in a variant again through a stream.
    for (const CLSID& clsid : {CLSID_GraphObject, CLSID_SpmGraphObject}) {
        ComPtr<IGraphContent> chart;
        VALUE_FUZZ_CHECK(OxCreateInstance(clsid, chart) == S_OK && chart);
        VALUE_FUZZ_CHECK(chart->AddSeries(BString(L"line").get(), nullptr) == S_OK);
        VALUE_FUZZ_CHECK(chart->SetTitle(nullptr) == S_OK && chart->AddNote(nullptr) == S_OK);
        Variant stored;
        VALUE_FUZZ_CHECK(kavo::SaveGraphObject(chart.get(), stored.put()) == S_OK);
        std::vector<BYTE> bytes;
        VALUE_FUZZ_CHECK(OxVariantBytes(stored.get(), bytes));
        seeds.Add(static_cast<std::uint8_t>(Form::Chart), bytes);
    }
    seeds.Words(Text::Utf16, {L"series=", L"data=", L"x=", L"y=", L"label=", L"spm@series", L"; ", L" "});
    seeds.Word(CLSID_GraphObject);
    seeds.Word(CLSID_SpmGraphObject);
    seeds.Word(CLSID_GraphElement);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no form to pick, and size - 1 would wrap around. A single byte
    // is enough: the chosen check then runs on empty input.
    if (size < 1)
        return 0;
    const auto form = static_cast<Form>(data[0] % kFormCount);
    try {
        InstallClasses();
        if (form == Form::Chart)
            CheckChart(data + 1, size - 1);
        else if (form == Form::Tags)
            CheckTags(WideFromBytes(data + 1, size - 1));
        else
            CheckTable(WideFromBytes(data + 1, size - 1));
    } catch (...) {
        // A string literal is never null, so its negation is false and this check fails whenever
        // it is reached.
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
