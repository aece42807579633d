/*
 * Asks the data element utilities two questions about one path, its workspace name and the name a
 * data type takes from it, and prints each answer as one tab-separated line. ReadPathTypeArguments
 * first fills the path, the type and the utilities; both questions then go to that one object, and
 * PrintName sorts what comes back by the interfaces it answers. A question that fails is still
 * printed, with its status at the end of the line.
 */
#include "NamesCommand.h"

#include "PathTypeArguments.h"

#include "com/utf8.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IDEUtilities.h"

#include <cstdint>
#include <string>

namespace host {
namespace {

// One line of a name: its kind, name text, dataset type code and
// workspace path ("-" where it has none).
void PrintName(const char* label, HRESULT status, IName* name, std::FILE* out)
{
    const char* kind = "none";
    std::string text, type, workspace;
    BString read;
    // The first interface that answers decides the kind, so an object that is both a dataset name
    // and a file name is shown as a dataset name.
    if (const auto dataset = QueryAs<IDatasetName>(name)) {
        kind = "dataset name";
        if (SUCCEEDED(dataset->get_Name(read.put())))
            text = Utf8FromWide(read.view());
        LONG code = 0;
        if (SUCCEEDED(dataset->get_Type(&code)))
            type = std::to_string(code);
        ComPtr<IWorkspaceName> owner;
        BString path;
        if (SUCCEEDED(dataset->get_WorkspaceName(owner.put())) && owner && SUCCEEDED(owner->get_PathName(path.put())))
            workspace = Utf8FromWide(path.view());
    } else if (const auto owner = QueryAs<IWorkspaceName>(name)) {
        kind = "workspace name";
        if (SUCCEEDED(owner->get_PathName(read.put())))
            text = Utf8FromWide(read.view());
        workspace.append(text);
        // For a workspace name the type column is a fixed 1, not read from the object.
        type.push_back('1');
    } else if (const auto file = QueryAs<IFileName>(name)) {
        kind = "file name";
        if (SUCCEEDED(file->get_Path(read.put())))
            text = Utf8FromWide(read.view());
    } else if (name) {
        kind = "name";
        if (SUCCEEDED(name->get_NameString(read.put())))
            text = Utf8FromWide(read.view());
    }
    const auto shown = [](const std::string& part) { return part.empty() ? "-" : part.c_str(); };
    // The step through 32 unsigned bits keeps a failure at eight digits where long has 64 bits:
    // E_FAIL prints as 0x80004005, not 0xFFFFFFFF80004005.
    std::fprintf(out, "%s: %s\t%s\t%s\t%s\t(0x%08lX)\n", label, kind, shown(text), shown(type),
                 shown(workspace), static_cast<unsigned long>(static_cast<std::uint32_t>(status)));
}

} // namespace

void PrintNamesUsage(std::FILE* err)
{
    std::fputs("  names PATH [--type NAME]                   a path's workspace name and the name for the type\n",
               err);
}

int RunNames(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    PathTypeArguments read;
    if (const int code = ReadPathTypeArguments("names", args, err, read))
        return code;
    BString path(read.path);
    ComPtr<IName> workspace, named;
    const HRESULT workspaceStatus = read.utilities->GetWorkspaceName(path.get(), workspace.put());
    // Without --type the type passed here is null.
    const HRESULT namedStatus = read.utilities->GetNameFromPathForType(path.get(), nullptr, read.type.get(), named.put());
    PrintName("workspace", workspaceStatus, workspace.get(), out);
    PrintName("name", namedStatus, named.get(), out);
    return 0;
}

} // namespace host
