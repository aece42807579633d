// Large texts read and printed, with the peak memory each round takes
// beside its time: a multivalue of 1,000,000 one-character strings and a
// value table of as many one-cell records (SetAsText and GetAsText against
// splitting and joining the same text; the goal is at most ten times the
// baseline's time and at most 200 bytes per member), and a string of
// 10,000,000 characters against copying it in and out.
#include "benchmarks/LibraryClasses.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "tables/GPMultiValue.h"
#include "tables/GPValueTable.h"
#include "toolrunner/GPMessage.h"
#include "values/GPString.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 1000000;
constexpr int kStringLength = 10000000;

// One-character members (or records) joined by ";".
std::wstring MembersText()
{
    std::wstring text;
    text.reserve(2 * kMembers);
    for (int i = 0; i < kMembers; ++i) {
        if (i > 0)
            text += L';';
        text += static_cast<wchar_t>(L'a' + i % 26);
    }
    return text;
}

// A kilobyte figure of the process status ("VmRSS", "VmHWM").
long StatusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key + ":"))
            return std::stol(line.substr(key.size() + 1));
    return 0;
}

// The bytes above the resident size before it that one call of round
// reached at its peak, per item of count; 0 where the system does not tell.
template <class Round>
double PeakBytesPer(int count, Round round)
{
    malloc_trim(0);
    const long before = StatusKilobytes("VmRSS");
    // Writing 5 there starts the peak over from the resident size.
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;
    if (!reset)
        return 0.0;
    round();
    const long peak = StatusKilobytes("VmHWM");
    return peak > before ? (peak - before) * 1024.0 / count : 0.0;
}

// Reads the text into a new value, prints it back, and reports it on state
// when the two differ.
template <class NewValue>
auto TextRound(benchmark::State& state, const BString& input, NewValue newValue)
{
    return [&state, &input, newValue] {
        auto value = newValue();
        ComPtr<IGPMessage> message;
        BString text;
        if (value->SetAsText(input.get(), message.put()) != S_OK || FAILED(value->GetAsText(text.put())) ||
            text.view() != input.view())
            state.SkipWithError("the text does not read back");
        benchmark::DoNotOptimize(text.get());
    };
}

// The split and join of a text at ";".
void SplitAndJoin(const std::wstring& input)
{
    std::vector<std::wstring> split;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find(L';', start);
        split.emplace_back(input.substr(start, end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    std::wstring joined;
    for (const auto& member : split) {
        if (!joined.empty())
            joined += L';';
        joined += member;
    }
    benchmark::DoNotOptimize(joined.data());
}

ComPtr<IGPValue> NewList()
{
    bench::InstallLibraryClasses();
    ComPtr<IGPMultiValue> list;
    ComPtr<IGPDataType> type;
    OxCreateInstance(kavo::CLSID_GPMultiValue, list);
    OxCreateInstance(kavo::CLSID_GPStringType, type);
    list->putref_MemberDataType(type.get());
    return list.query<IGPValue>();
}

ComPtr<IGPValue> NewTable()
{
    bench::InstallLibraryClasses();
    ComPtr<IGPValueTableType> columns;
    ComPtr<IGPDataType> column;
    OxCreateInstance(kavo::CLSID_GPValueTableType, columns);
    OxCreateInstance(kavo::CLSID_GPStringType, column);
    columns->AddDataType(column.get(), nullptr, 0, nullptr);
    ComPtr<IGPValue> table;
    columns.query<IGPDataType>()->CreateValue(nullptr, table.put());
    return table;
}

ComPtr<IGPValue> NewString()
{
    bench::InstallLibraryClasses();
    ComPtr<IGPValue> string;
    OxCreateInstance(kavo::CLSID_GPString, string);
    return string;
}

std::wstring LongText() { return std::wstring(kStringLength, L'x'); }

// A large text, the number of its items and their name in the peak counter,
// and the value that reads it.
struct LargeText {
    std::wstring (*text)();
    int count;
    const char* counter;
    ComPtr<IGPValue> (*newValue)();
};
const LargeText kList{&MembersText, kMembers, "peak_bytes_per_member", &NewList};
const LargeText kTable{&MembersText, kMembers, "peak_bytes_per_record", &NewTable};
const LargeText kString{&LongText, kStringLength, "peak_bytes_per_character", &NewString};

template <class Round>
void Measure(benchmark::State& state, const LargeText& large, Round round)
{
    const double peak = PeakBytesPer(large.count, round);
    for (auto _ : state)
        round();
    state.counters[large.counter] = peak;
}

void Library(benchmark::State& state, const LargeText& large)
{
    const BString input(large.text());
    Measure(state, large, TextRound(state, input, large.newValue));
}

void SplitBaseline(benchmark::State& state, const LargeText& large)
{
    const std::wstring input = large.text();
    Measure(state, large, [&] { SplitAndJoin(input); });
}

// The text copied in and copied out.
void CopyBaseline(benchmark::State& state, const LargeText& large)
{
    const std::wstring input = large.text();
    Measure(state, large, [&] {
        const std::wstring stored = input;
        BString out(stored);
        benchmark::DoNotOptimize(out.get());
    });
}

BENCHMARK_CAPTURE(Library, List, kList)->Name("MultiValue/MillionText/Library")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SplitBaseline, List, kList)->Name("MultiValue/MillionText/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Library, Table, kTable)->Name("ValueTable/MillionText/Library")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SplitBaseline, Table, kTable)->Name("ValueTable/MillionText/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Library, String, kString)->Name("String/LongText/Library")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopyBaseline, String, kString)->Name("String/LongText/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
