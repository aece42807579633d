/*
 * Parses a list of repository indexes, then sets them one after another and reads the current
 * index back after each. The words are parsed to the last before the utilities object is made, so
 * a bad word leaves the repository untouched.
 */
#include "RepositoryIndexCommand.h"

#include "MainJob.h"

#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesExtra.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <charconv>
#include <vector>

namespace host {

void PrintRepositoryIndexUsage(std::FILE* err)
{
    std::fputs("  repository-index N...                      set each repository index and print the current one\n",
               err);
}

int RunRepositoryIndex(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::vector<LONG> indexes;
    for (std::string_view word : args) {
        LONG index = 0;
        // from_chars stops at the first character it cannot use, so the end is compared as well:
        // "12x" parses as 12 but is refused. A leading "+" or a number too large for LONG is
        // refused through the error code.
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), index);
        if (error != std::errc() || end != word.data() + word.size()) {
            std::fprintf(err, "error: '%.*s' is no repository index\n", static_cast<int>(word.size()), word.data());
            PrintRepositoryIndexUsage(err);
            return 2;
        }
        indexes.push_back(index);
    }
    if (indexes.empty()) {
        std::fputs("error: repository-index needs at least one index\n", err);
        PrintRepositoryIndexUsage(err);
        return 2;
    }
    ComPtr<IGPUtilitiesImpl> utilities;
    ComPtr<IGPUtilitiesExtra> extra;
    // One interface sets the index and the other reads it back; both are had from the same class
    // id.
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities ||
        FAILED(OxCreateInstance(CLSID_GPUtilities, extra)) || !extra) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    for (LONG index : indexes) {
        const HRESULT hr = utilities->SetRepositoryByIndex(index);
        // The first refused index ends the run; those before it stay set and printed.
        if (FAILED(hr)) {
            std::fprintf(err, "error: index %d: %s\n", static_cast<int>(index), StatusName(hr).c_str());
            return 1;
        }
        // Shown as it is when the getter fails without writing, since its status is ignored.
        LONG current = -1;
        (void)extra->get_CurrentRepositoryIndex(&current);
        std::fprintf(out, "%d: current %d\n", static_cast<int>(index), static_cast<int>(current));
    }
    return 0;
}

} // namespace host
