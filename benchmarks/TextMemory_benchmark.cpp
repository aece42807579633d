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
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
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

template <class Round>
void Measure(benchmark::State& state, int count, const char* counter, Round round)
{
    const double peak = PeakBytesPer(count, round);
    for (auto _ : state)
        round();
    state.counters[counter] = peak;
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

void ListLibrary(benchmark::State& state)
{
    const BString input(MembersText());
    Measure(state, kMembers, "peak_bytes_per_member", TextRound(state, input, &NewList));
}
BENCHMARK(ListLibrary)->Name("MultiValue/MillionText/Library")->Unit(benchmark::kMillisecond);

void ListBaseline(benchmark::State& state)
{
    const std::wstring input = MembersText();
    Measure(state, kMembers, "peak_bytes_per_member", [&] { SplitAndJoin(input); });
}
BENCHMARK(ListBaseline)->Name("MultiValue/MillionText/Baseline")->Unit(benchmark::kMillisecond);

void TableLibrary(benchmark::State& state)
{
    const BString input(MembersText());
    Measure(state, kMembers, "peak_bytes_per_record", TextRound(state, input, &NewTable));
}
BENCHMARK(TableLibrary)->Name("ValueTable/MillionText/Library")->Unit(benchmark::kMillisecond);

void TableBaseline(benchmark::State& state)
{
    const std::wstring input = MembersText();
    Measure(state, kMembers, "peak_bytes_per_record", [&] { SplitAndJoin(input); });
}
BENCHMARK(TableBaseline)->Name("ValueTable/MillionText/Baseline")->Unit(benchmark::kMillisecond);

void StringLibrary(benchmark::State& state)
{
    const BString input(std::wstring(kStringLength, L'x'));
    Measure(state, kStringLength, "peak_bytes_per_character", TextRound(state, input, &NewString));
}
BENCHMARK(StringLibrary)->Name("String/LongText/Library")->Unit(benchmark::kMillisecond);

// The text copied in and copied out.
void StringBaseline(benchmark::State& state)
{
    const std::wstring input(kStringLength, L'x');
    Measure(state, kStringLength, "peak_bytes_per_character", [&] {
        const std::wstring stored = input;
        BString out(stored);
        benchmark::DoNotOptimize(out.get());
    });
}
BENCHMARK(StringBaseline)->Name("String/LongText/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
