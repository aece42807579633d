/*
 * Turns the words of a command into numeric codes, sends them in order to the data element
 * utilities and prints a line for each answer, then the caching state. Parsing is finished before
 * the utilities are created, so one bad word means that no code is sent. The running mode has to
 * be set before the object is created, because it decides the state the object starts in.
 */
#include "CacheCommand.h"

#include "TextInput.h"

#include "oxbase/OxCreateInstance.h"
#include "recordwork/FenwaCore.h"
#include "veltraxis/IDEUtilities.h"

#include <climits>
#include <vector>

namespace host {
namespace {

const char* StatusName(HRESULT hr)
{
    switch (hr) {
    case S_OK:
        return "S_OK";
    case S_FALSE:
        return "S_FALSE";
    case E_NOTIMPL:
        return "E_NOTIMPL";
    default:
        return FAILED(hr) ? "failed" : "succeeded";
    }
}

} // namespace

void PrintCacheUsage(std::FILE* err)
{
    std::fputs("  de-cache CODE...                           send cache command codes to the data element\n"
               "                                             utilities and show each answer\n",
               err);
}

int RunCacheCommands(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::vector<LONG> codes;
    for (const std::string_view word : args) {
        long code = 0;
        // The range is checked before the cast below, since long can be wider than LONG on some
        // platforms.
        if (!ParseNumber(word, code) || code < INT_MIN || code > INT_MAX) {
            std::fprintf(err, "error: '%.*s' is no command code\n", static_cast<int>(word.size()), word.data());
            return 2;
        }
        codes.push_back(static_cast<LONG>(code));
    }
    if (codes.empty()) {
        std::fputs("error: de-cache needs at least one code\n", err);
        return 2;
    }
    // A command-line host is no application of the newer product line: its
    // data element utilities start inside one cache nesting level.
    FenwaCore::SetRunningInVynForTests(false);
    ComPtr<IDEUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_DEUtilities, utilities)) || !utilities) {
        std::fputs("error: the data element utilities cannot be had\n", err);
        return 1;
    }
    // A code that fails is printed like the others; it neither stops the loop nor changes the exit
    // code.
    for (const LONG code : codes)
        std::fprintf(out, "%ld %s\n", static_cast<long>(code), StatusName(utilities->ClearDatasetCache(code)));
    VARIANT_BOOL enabled = VARIANT_FALSE;
    utilities->get_CachingEnabled(&enabled, nullptr);
    std::fprintf(out, "caching enabled: %s\n", enabled ? "true" : "false");
    return 0;
}

} // namespace host
