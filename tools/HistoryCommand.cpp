/*
 * Prints a project's geoprocessing history as lines of text and path. The utilities object for the
 * project supplies two arrays, which are read side by side by index.
 */
#include "HistoryCommand.h"

#include "MainJob.h"
#include "ProjectUtilities.h"

#include "oxbase/BString.h"
#include "oxbase/StringArrayObject.h"
#include "veltraxis/IGPUtilitiesImpl.h"

namespace host {

void PrintHistoryUsage(std::FILE* err)
{
    std::fputs("  history --project P                        the project's geoprocessing history: text, then path\n",
               err);
}

int RunHistory(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    if (!args.empty()) {
        std::fputs("error: history takes no arguments\n", err);
        PrintHistoryUsage(err);
        return 2;
    }
    ComPtr<IGPUtilitiesImpl> utilities = ProjectUtilities("history", err);
    // ProjectUtilities is given the error stream and the command's name, so no message is added
    // here.
    if (!utilities)
        return 1;
    ComPtr<IStringArray> texts;
    ComPtr<IStringArray> paths;
    const HRESULT hr = utilities->GetGPHistoryData(texts.put(), paths.put());
    // Any status but S_OK is an error, other success codes included.
    if (hr != S_OK || !texts || !paths) {
        std::fprintf(err, "error: the history cannot be read: %s\n", StatusName(hr).c_str());
        return 1;
    }
    // The count of the texts governs both arrays; a path belongs to the text at the same index.
    LONG count = 0;
    (void)texts->get_Count(&count);
    for (LONG index = 0; index < count; ++index) {
        // Declared inside the loop so that each row starts empty and an element that cannot be
        // read does not repeat the row before.
        BString text;
        BString path;
        (void)texts->get_Element(index, text.put());
        (void)paths->get_Element(index, path.put());
        std::fprintf(out, "%ls\t%ls\n", text.c_str(), path.c_str());
    }
    return 0;
}

} // namespace host
