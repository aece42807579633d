// The benchmark program's main: runs every benchmark, then prints each
// library benchmark's time as a ratio to its baseline. A pair is named
// "<Group>/Library" and "<Group>/Baseline". With repetitions
// (--benchmark_repetitions=9, best with
// --benchmark_enable_random_interleaving=true on a busy machine) the ratio
// is of the medians.
#include "benchmarks/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_.insert(name);
            else if (run.run_type != Run::RT_Iteration || medians_.count(name))
                continue;
            times_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A library benchmark's name has a "Library" part where its baseline's
    // has "Baseline": "Group/Library", "Group/case/Library/1000".
    void PrintRatios() const
    {
        std::printf("\nRatio of each library operation to its baseline (time per iteration):\n");
        for (const auto& [name, time] : times_) {
            const std::size_t at = LibraryPart(name);
            if (at == std::string::npos)
                continue;
            std::string baselineName = name;
            baselineName.replace(at, kLibrary.size(), kBaseline);
            const auto baseline = times_.find(baselineName);
            if (baseline == times_.end() || baseline->second <= 0)
                continue;
            std::string group = name;
            group.erase(at - 1, kLibrary.size() + 1);
            std::printf("  %-40s %8.2f x\n", group.c_str(), time / baseline->second);
        }
    }

private:
    static constexpr std::string_view kLibrary = "Library";
    static constexpr std::string_view kBaseline = "Baseline";

    // Where the name's "/Library" part begins (after its slash), or npos.
    static std::size_t LibraryPart(const std::string& name)
    {
        for (std::size_t at = name.find("/Library"); at != std::string::npos; at = name.find("/Library", at + 1)) {
            const std::size_t end = at + 1 + kLibrary.size();
            if (end == name.size() || name[end] == '/')
                return at + 1;
        }
        return std::string::npos;
    }

    std::map<std::string, double> times_;
    // The benchmarks whose time is their median.
    std::set<std::string> medians_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
