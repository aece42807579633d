// A multivalue of 1,000,000 one-character strings: SetAsText and GetAsText
// against splitting and joining the same text, with the peak memory each
// round takes beside its time (the goal is at most ten times the baseline's
// time and at most 200 bytes per member).
#include "benchmarks/LibraryClasses.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "tables/GPMultiValue.h"
#include "toolrunner/GPMessage.h"
#include "values/GPString.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 1000000;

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
// reached at its peak, per member; 0 where the system does not tell.
template <class Round>
double PeakBytesPerMember(Round round)
{
    malloc_trim(0);
    const long before = StatusKilobytes("VmRSS");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    round();
    const long peak = StatusKilobytes("VmHWM");
    return peak > before ? (peak - before) * 1024.0 / kMembers : 0.0;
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

void TextLibrary(benchmark::State& state)
{
    BString input(MembersText());
    bool readBack = true;
    const auto round = [&] {
        auto list = NewList();
        ComPtr<IGPMessage> message;
        BString text;
        readBack = list->SetAsText(input.get(), message.put()) == S_OK && SUCCEEDED(list->GetAsText(text.put())) &&
                   text.view() == input.view();
        benchmark::DoNotOptimize(text.get());
    };
    const double peak = PeakBytesPerMember(round);
    if (!readBack)
        state.SkipWithError("the text does not read back");
    for (auto _ : state)
        round();
    state.counters["peak_bytes_per_member"] = peak;
}
BENCHMARK(TextLibrary)->Name("MultiValue/MillionText/Library")->Unit(benchmark::kMillisecond);

void TextBaseline(benchmark::State& state)
{
    const std::wstring input = MembersText();
    const auto round = [&] {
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
    };
    const double peak = PeakBytesPerMember(round);
    for (auto _ : state)
        round();
    state.counters["peak_bytes_per_member"] = peak;
}
BENCHMARK(TextBaseline)->Name("MultiValue/MillionText/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
