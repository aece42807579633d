/*
 * Sorts the words into two lists, then records the first list and looks up the second on one
 * utilities object. The object is created only after the whole command line has been accepted, so
 * bad words record nothing. A failed add or check is shown on its own line and does not change the
 * exit code.
 */
#include "MissingPathCommand.h"

#include "com/utf8.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <string>
#include <vector>

namespace host {
namespace {

// S_OK and S_FALSE are both successes, so they are tested by value before FAILED divides the
// remaining codes.
const char* StatusName(HRESULT hr)
{
    return hr == S_OK ? "S_OK" : hr == S_FALSE ? "S_FALSE" : FAILED(hr) ? "failed" : "succeeded";
}

} // namespace

void PrintMissingPathUsage(std::FILE* err)
{
    std::fputs("  missing-path add PATH... check PATH...     record paths as missing data, then show whether\n"
               "                                             each checked path is recorded\n",
               err);
}

int RunMissingPath(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    // The words after "add" are recorded, those after "check" looked up.
    std::vector<std::wstring> added;
    std::vector<std::wstring> checked;
    // Points at the list being filled and is null until a keyword comes. "add a b check a" gives
    // added {a, b} and checked {a}; either keyword may come again to switch back.
    std::vector<std::wstring>* into = nullptr;
    for (const std::string_view word : args) {
        if (word == "add" || word == "check") {
            into = word == "add" ? &added : &checked;
            continue;
        }
        std::wstring path;
        if (!into || !WideFromUtf8(word, path)) {
            std::fprintf(err, "error: '%.*s' follows no 'add' or 'check', or is not valid text\n",
                         static_cast<int>(word.size()), word.data());
            return 2;
        }
        into->push_back(std::move(path));
    }
    // Reached with both lists empty when there are no words or only keywords, such as "add" alone.
    if (added.empty() && checked.empty()) {
        std::fputs("error: missing-path needs paths after 'add' or 'check'\n", err);
        return 2;
    }
    ComPtr<IGPUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    // Adds run before checks whatever the order of the words, so "check a add a" still records a
    // before looking it up.
    for (const std::wstring& path : added)
        std::fprintf(out, "added %ls: %s\n", path.c_str(), StatusName(utilities->AddNonExistDataPathname(path.c_str())));
    for (const std::wstring& path : checked) {
        VARIANT_BOOL missing = VARIANT_FALSE;
        const HRESULT hr = utilities->CheckNonExistDataPathname(path.c_str(), &missing);
        if (FAILED(hr))
            std::fprintf(out, "%ls: %s\n", path.c_str(), StatusName(hr));
        else
            std::fprintf(out, "%ls: %s\n", path.c_str(), missing != VARIANT_FALSE ? "VARIANT_TRUE" : "VARIANT_FALSE");
    }
    return 0;
}

} // namespace host
