/*
 * Builds the data element of a path through the data element utilities and prints it with its
 * children as an indented tree. RunElement reads the words, sets the portal servers if given,
 * registers the workspace factories, and then makes the utilities, the retrieval options and the
 * optional data type that MakeDataElement receives. PrintTree then walks the result, using TextOf
 * and Mark to read each element's properties.
 */
#include "ElementCommand.h"

#include "PortalServers.h"

#include "com/utf8.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IDEUtilities.h"

#include <cstdint>
#include <string>

namespace host {
namespace {

// Takes the getter as a member pointer, so one function serves the type, name and catalog path. A
// failed or empty answer becomes "-", which keeps the tab-separated columns filled.
std::string TextOf(IDataElement* element, HRESULT (IDataElement::*getter)(BSTR*))
{
    BString text;
    if (FAILED((element->*getter)(text.put())) || text.empty())
        return "-";
    return Utf8FromWide(text.view());
}

// A getter that fails counts as an unset flag. The text passed as set starts with a space, which
// PrintTree relies on when it joins the marks.
const char* Mark(IDataElement* element, HRESULT (IDataElement::*getter)(VARIANT_BOOL*), const char* set)
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    return SUCCEEDED((element->*getter)(&flag)) && flag != VARIANT_FALSE ? set : "";
}

// One line per element: its type, name, catalog path and flags, the
// children indented below it.
void PrintTree(IDataElement* element, int depth, std::FILE* out)
{
    std::string flags = Mark(element, &IDataElement::get_ChildrenExpanded, " expanded");
    flags += Mark(element, &IDataElement::get_FullPropsRetrieved, " full");
    flags += Mark(element, &IDataElement::get_MetadataRetrieved, " metadata");
    // The first "%*s" pads an empty string to two spaces per level, so depth 2 is indented by
    // four. Adding 1 skips the leading space of the joined marks: " expanded full" prints as
    // "[expanded full]", and no marks print as "[]".
    std::fprintf(out, "%*s%s\t%s\t%s\t[%s]\n", depth * 2, "", TextOf(element, &IDataElement::get_Type).c_str(),
                 TextOf(element, &IDataElement::get_Name).c_str(), TextOf(element, &IDataElement::get_CatalogPath).c_str(),
                 flags.empty() ? "" : flags.c_str() + 1);
    // An element without a children array ends the recursion here.
    ComPtr<IArray> children;
    if (FAILED(element->get_Children(children.put())) || !children)
        return;
    LONG count = 0;
    children->get_Count(&count);
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IUnknown> item;
        children->get_Element(index, item.put());
        // Items that are not data elements are passed over. Each child's whole subtree is printed
        // before its next sibling.
        if (const auto child = item.query<IDataElement>())
            PrintTree(child.get(), depth + 1, out);
    }
}

} // namespace

void PrintElementUsage(std::FILE* err)
{
    std::fputs("  element PATH [--expand 0|1|2] [--full] [--type NAME] [--servers LIST]\n"
               "                                             a path's data element as a tree\n",
               err);
}

int RunElement(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring path, typeName, servers;
    LONG level = 0;
    bool full = false, bad = args.empty() || !WideFromUtf8(args.empty() ? "" : args[0], path);
    // Stops at the first bad word. An option that lacks its text fails the bounds test and falls
    // through to the last branch, as does a second --type or --servers, since their strings are no
    // longer empty.
    for (std::size_t index = 1; !bad && index < args.size(); ++index) {
        if (args[index] == "--full") {
            full = true;
        } else if (args[index] == "--expand" && index + 1 < args.size() &&
                   (args[index + 1] == "0" || args[index + 1] == "1" || args[index + 1] == "2")) {
            // The test above admits just "0", "1" and "2", so subtracting '0' from the digit gives
            // the level: "2" becomes 2.
            level = args[++index][0] - '0';
        } else if (args[index] == "--type" && index + 1 < args.size() && typeName.empty()) {
            bad = !WideFromUtf8(args[++index], typeName) || typeName.empty();
        } else if (args[index] == "--servers" && index + 1 < args.size() && servers.empty()) {
            bad = !WideFromUtf8(args[++index], servers) || servers.empty();
        } else {
            bad = true;
        }
    }
    if (bad) {
        std::fputs("error: element takes one path of valid text, --expand 0, 1 or 2, --full, --type NAME and --servers LIST\n",
                   err);
        return 2;
    }
    if (!servers.empty() && !UsePortalServers(servers)) {
        std::fputs("error: the portal's servers cannot be set\n", err);
        return 1;
    }
    if (FAILED(StorefoundRegisterClasses())) {
        std::fputs("error: the workspace factories cannot be registered\n", err);
        return 1;
    }
    ComPtr<IDEUtilities> utilities;
    ComPtr<IDEBrowseOptions> options;
    if (FAILED(OxCreateInstance(CLSID_DEUtilities, utilities)) || !utilities ||
        FAILED(OxCreateInstance(CLSID_DERetrievalOptions, options)) || !options) {
        std::fputs("error: the data element utilities cannot be had\n", err);
        return 1;
    }
    options->put_ExpandLevel(level);
    options->put_RetrieveFullProperties(full ? VARIANT_TRUE : VARIANT_FALSE);
    // type stays null without --type, and MakeDataElement is then given a null data type.
    ComPtr<IGPDataType> type;
    if (!typeName.empty()) {
        ComPtr<IGPDataTypeFactory> types;
        if (FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, types)) || !types ||
            FAILED(types->GetDataType(BString(typeName).get(), type.put())) || !type) {
            std::fprintf(err, "error: no data type is named '%s'\n", Utf8FromWide(typeName).c_str());
            return 1;
        }
    }
    ComPtr<IDataElement> element;
    const HRESULT status = utilities->MakeDataElement(BString(path).get(), options.get(), type.get(), element.put());
    // The element decides the outcome, not the status: a success status without an element also
    // answers 1, with that status printed to out.
    if (!element) {
        // Going through uint32_t prevents sign extension where long has 64 bits, so a failing
        // status such as 0x80004005 keeps its eight digits.
        std::fprintf(out, "no element (0x%08lX)\n", static_cast<unsigned long>(static_cast<std::uint32_t>(status)));
        return 1;
    }
    PrintTree(element.get(), 0, out);
    return 0;
}

} // namespace host
