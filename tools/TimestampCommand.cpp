/*
 * Prints the run's timestamp twice with a pause between, so a reader can see whether the utilities
 * object keeps one stamp until it is told to update it.
 */
#include "TimestampCommand.h"

#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <chrono>
#include <thread>

namespace host {

void PrintTimestampUsage(std::FILE* err)
{
    std::fputs("  timestamp                                  set the run's timestamp and read it twice\n", err);
}

int RunTimestamp(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    if (!args.empty()) {
        std::fputs("error: timestamp takes no arguments\n", err);
        return 2;
    }
    ComPtr<IGPUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    BString first;
    BString second;
    // The stamp is set before the first read and not again before the second, so both reads should
    // come from this one update. The pause of 1100 ms is longer than a second, so a clock read
    // afresh would show different seconds.
    if (FAILED(utilities->UpdateTimestamp()) || FAILED(utilities->GetTimestampString(first.put()))) {
        std::fputs("error: the timestamp cannot be read\n", err);
        return 1;
    }
    // A second later the stamp of the run is still the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    if (FAILED(utilities->GetTimestampString(second.put()))) {
        std::fputs("error: the timestamp cannot be read\n", err);
        return 1;
    }
    // The comparison is only printed: "same: false" still ends with exit code 0.
    std::fprintf(out, "first: %ls\nsecond: %ls\nsame: %s\n", first.c_str(), second.c_str(),
                 first.view() == second.view() ? "true" : "false");
    return 0;
}

} // namespace host
