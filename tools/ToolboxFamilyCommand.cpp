/*
 * Asks the utilities object to build a toolbox from a function family, prints the status, then
 * opens the toolbox from disk and lists its tools. Only bad words or a missing utilities object
 * change the exit code; a failed creation is an answer to print.
 */
#include "ToolboxFamilyCommand.h"

#include "MainJob.h"

#include "com/com_ptr.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/Toolbox.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

namespace host {

void PrintToolboxFromFamilyUsage(std::FILE* err)
{
    std::fputs("  toolbox-from-family NAME FOLDER TOOLBOX    a .tbx toolbox of the function family's tools\n", err);
}

int RunToolboxFromFamily(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring words[3];
    const char* what[3] = {"the family name", "the folder", "the toolbox name"};
    bool read = args.size() == 3;
    // Decoding stops at the first word that fails; a wrong number of words skips the loop, and
    // both cases end in the usage text.
    for (std::size_t i = 0; read && i < 3; ++i)
        read = DecodeArgument(args[i], what[i], words[i], err);
    if (!read) {
        std::fputs("usage:\n", err);
        PrintToolboxFromFamilyUsage(err);
        return kBadInput;
    }
    ComPtr<IGPUtilities4> utilities;
    if (const HRESULT hr = OxCreateInstance(CLSID_GPUtilities, utilities); FAILED(hr) || !utilities)
        return Fail(err, "the utilities object cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    const HRESULT status = utilities->CreateToolboxFromCategory(BString(words[0]).get(), BString(words[1]).get(),
                                                                BString(words[2]).get());
    std::fprintf(out, "CreateToolboxFromCategory: %s\n", StatusName(status).c_str());
    // The call hands back only a status, so the path is put together here: folder "C:/t" and name
    // "my" give "C:/t/my.tbx", while "my.tbx" is kept as it is.
    std::wstring file = words[1] + L"/" + words[2];
    if (!file.ends_with(L".tbx"))
        file += L".tbx";
    ComPtr<IGPToolbox> toolbox;
    if (FAILED(status) || FAILED(GeoprocessingUtil::OpenToolbox(file, toolbox.put()))) {
        std::fputs("tools: none\n", out);
        return kDone;
    }
    ComPtr<IEnumGPTool> tools;
    ComPtr<IGPTool> tool;
    std::size_t count = 0;
    if (SUCCEEDED(toolbox->get_Tools(tools.put()))) {
        // Next signals the end with S_FALSE, which is a success code, so the loop must compare
        // with S_OK.
        while (tools->Next(tool.put()) == S_OK) {
            BString name;
            tool->get_Name(name.put());
            Print(out, "tool: ", name.view());
            ++count;
        }
    }
    std::fprintf(out, "tools: %zu\n", count);
    return kDone;
}

} // namespace host
