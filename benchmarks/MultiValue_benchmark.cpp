// A multivalue of 10,000 longs: Save and Load against copying the same
// bytes, and GetAsText and SetAsText against a plain join and split of the
// same texts. The ratios show what the object forms cost over the data.
#include "benchmarks/LibraryClasses.h"
#include "benchmarks/PersistRounds.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "tables/GPMultiValue.h"
#include "toolrunner/GPMessage.h"
#include "values/GPLong.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 10000;

std::wstring NumbersText()
{
    std::wstring text;
    for (int i = 0; i < kMembers; ++i) {
        if (i > 0)
            text += L';';
        // The largest product is 9999 * 7919 = 79,182,081, which fits an int. The text starts
        // "0;7919;15838".
        text += std::to_wstring(i * 7919);
    }
    return text;
}

ComPtr<IGPValue> NewList()
{
    // Called here so that every path to a list has the classes registered first. After the first
    // call this costs only a check.
    bench::InstallLibraryClasses();
    ComPtr<IGPMultiValue> list;
    ComPtr<IGPDataType> type;
    OxCreateInstance(kavo::CLSID_GPMultiValue, list);
    OxCreateInstance(kavo::CLSID_GPLongType, type);
    // The member type is set before the list is handed out, so SetAsText works on a list that
    // already has longs as its type.
    list->putref_MemberDataType(type.get());
    return list.query<IGPValue>();
}

ComPtr<IGPValue> FullList()
{
    auto list = NewList();
    BString text(NumbersText());
    ComPtr<IGPMessage> message;
    list->SetAsText(text.get(), message.put());
    return list;
}

// The temporary list lives until the whole call has returned, so the raw pointer stays valid
// through all rounds. NewList is passed as a function, to be called for empty lists.
void SaveLoadLibrary(benchmark::State& state) { bench::SaveLoadRounds(state, FullList().get(), &NewList); }
BENCHMARK(SaveLoadLibrary)->Name("MultiValue/SaveLoad/Library")->Unit(benchmark::kMillisecond);

void SaveLoadBaseline(benchmark::State& state) { bench::CopyRounds(state, FullList().get()); }
BENCHMARK(SaveLoadBaseline)->Name("MultiValue/SaveLoad/Baseline")->Unit(benchmark::kMillisecond);

void TextLibrary(benchmark::State& state)
{
    // Filled before the timed loop. Each round writes this list as text and reads the text into a
    // new, empty list.
    auto list = FullList();
    for (auto _ : state) {
        BString text;
        list->GetAsText(text.put());
        auto again = NewList();
        ComPtr<IGPMessage> message;
        // Compared with S_OK instead of using SUCCEEDED, so another success code such as S_FALSE
        // also counts as a failure to read back.
        if (again->SetAsText(text.get(), message.put()) != S_OK)
            state.SkipWithError("the text does not read back");
        benchmark::DoNotOptimize(again.get());
    }
}
BENCHMARK(TextLibrary)->Name("MultiValue/Text/Library")->Unit(benchmark::kMillisecond);

void TextBaseline(benchmark::State& state)
{
    // The numbers are turned into text before timing, so the baseline measures only joining and
    // splitting.
    std::vector<std::wstring> texts;
    for (int i = 0; i < kMembers; ++i)
        texts.push_back(std::to_wstring(i * 7919));
    for (auto _ : state) {
        std::wstring joined;
        for (const auto& text : texts) {
            // An empty result marks the first member. This works because the first text is "0", so
            // joined is no longer empty when the second arrives.
            if (!joined.empty())
                joined += L';';
            joined += text;
        }
        std::vector<std::wstring> split;
        for (std::size_t start = 0;;) {
            const std::size_t end = joined.find(L';', start);
            // For the last member end is npos, so the length is huge and substr cuts it to what
            // remains. With "0;7919" the first pass takes one character, start becomes 2, and the
            // second pass takes "7919" and stops.
            split.emplace_back(joined.substr(start, end - start));
            if (end == std::wstring::npos)
                break;
            start = end + 1;
        }
        benchmark::DoNotOptimize(split.data());
    }
}
BENCHMARK(TextBaseline)->Name("MultiValue/Text/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
