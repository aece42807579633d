// The benchmark program's main: runs every benchmark, then prints each
// library benchmark's time as a ratio to its baseline. A pair is named
// "<Group>/Library" and "<Group>/Baseline".
#include "benchmarks/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        std::printf("\nRatio of each library operation to its baseline (time per iteration):\n");
        for (const auto& [name, time] : times_) {
            const std::string suffix = "/Library";
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string group = name.substr(0, name.size() - suffix.size());
            const auto baseline = times_.find(group + "/Baseline");
            if (baseline == times_.end() || baseline->second <= 0)
                continue;
            std::printf("  %-28s %8.2f x\n", group.c_str(), time / baseline->second);
        }
    }

private:
    std::map<std::string, double> times_;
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
