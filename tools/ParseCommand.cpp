/*
 * Walks the catalog path parsers of the category, asks each whether it takes the path, and has
 * those that accept make a name. KindOf sorts that name by the interfaces it answers, and
 * CatalogPathOf turns it back into a path, so the output shows what became of the text. With
 * --servers the list is stored before the first parser is created. Once the walk has begun, the
 * exit code follows CanParse alone, not the outcome of Parse.
 */
#include "ParseCommand.h"

#include "PortalServers.h"

#include "cloudlink/ServerConnections.h"
#include "cloudlink/WebServiceConnections.h"
#include "com/utf8.h"
#include "elemfound/IParseNameString.h"
#include "oxbase/BString.h"
#include "oxbase/CategoryMgr.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"
#include "veltraxis/IDEUtilities.h"

#include <string>

namespace host {

namespace {

std::string Hex(HRESULT status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

// What kind of name object a parser made.
std::string KindOf(IName* name)
{
    // The first interface that answers wins, so the order of these tests decides the word for an
    // object with several of them.
    if (QueryAs<IWorkspaceName>(name))
        return "workspace name";
    if (auto dataset = QueryAs<IDatasetName>(name)) {
        LONG type = 0;
        (void)dataset->get_Type(&type);
        return "dataset name, type " + std::to_string(type);
    }
    if (QueryAs<IFileName>(name))
        return "file name";
    if (QueryAs<IServerObjectName>(name))
        return "server object name";
    if (QueryAs<IRudServerConnectionName>(name))
        return "server connection name";
    if (QueryAs<ICoverageName>(name))
        return "coverage name";
    if (QueryAs<IWMSConnectionName>(name) || QueryAs<IWMTSConnectionName>(name))
        return "service layer name";
    return "name";
}

// Makes its own utilities object on each call; "(none)" stands both for a failure to make it and
// for a name without a catalog path.
std::string CatalogPathOf(IName* name)
{
    ComPtr<IDEUtilitiesImpl> utilities;
    BString path;
    if (FAILED(OxCreateInstance(CLSID_DEUtilities, utilities)) || !utilities ||
        FAILED(utilities->GetCatalogPathFromName(name, path.put())))
        return "(none)";
    return Utf8FromWide(path.view());
}

} // namespace

void PrintParseUsage(std::FILE* err)
{
    std::fputs("  parse PATH [--servers LIST]                ask each catalog path parser about a path\n"
               "                                             (LIST: the portal's \".rud\" files, by \";\")\n",
               err);
}

int RunParse(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring path, servers;
    // The option is known only as the second of exactly three words, so "PATH --servers" without a
    // list is refused below.
    const bool withServers = args.size() == 3 && args[1] == "--servers";
    if ((args.size() != 1 && !withServers) || !WideFromUtf8(args[0], path) ||
        (withServers && !WideFromUtf8(args[2], servers))) {
        std::fputs("error: parse takes one path of valid text and --servers LIST\n", err);
        return 2;
    }
    if (withServers && !UsePortalServers(servers)) {
        std::fputs("error: the portal's servers cannot be set\n", err);
        return 1;
    }
    const BString text(path);
    CategoryMgr parsers(CATID_CatalogPathParsers);
    bool taken = false;
    for (;;) {
        ComPtr<IParseNameString> parser;
        // Any status but S_OK ends the walk, S_FALSE included, and the parsers asked so far still
        // count.
        if (parsers.CreateNext(parser) != S_OK || !parser)
            break;
        const auto internal = QueryAs<IKAVOInternalUnknown>(parser.get());
        const std::string className = internal ? Utf8FromWide(internal->GetClassNameW()) : std::string("?");
        // Set afresh for each parser, so a CanParse that fails without writing its answer counts
        // as no and does not inherit the previous yes.
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const HRESULT asked = parser->CanParse(text.get(), &accepted);
        // The temporary string with the status lives until fprintf returns, so its c_str() is
        // valid for the call.
        std::fprintf(out, "%s: CanParse %s%s\n", className.c_str(), accepted ? "yes" : "no",
                     FAILED(asked) ? (" (" + Hex(asked) + ")").c_str() : "");
        if (accepted == VARIANT_FALSE)
            continue;
        // Set before Parse is tried, so a parser that accepts the path and then fails still gives
        // exit code 0. The loop goes on, as several parsers may take the same path.
        taken = true;
        ComPtr<IName> name;
        const HRESULT parsed = parser->Parse(text.get(), name.put());
        std::fprintf(out, "  Parse %s", Hex(parsed).c_str());
        if (name)
            std::fprintf(out, ", %s, %s", KindOf(name.get()).c_str(), CatalogPathOf(name.get()).c_str());
        std::fputc('\n', out);
    }
    return taken ? 0 : 1;
}

} // namespace host
