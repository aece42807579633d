/*
 * Makes one value from a type name and a text through the utilities object and prints what came
 * out. The words are checked and decoded first, then the workspace factories are registered, the
 * type is found by name and the value is made from both. Each step that fails ends the command
 * with its own message on err, and out is written only once a value exists.
 */
#include "MakeValueCommand.h"

#include "LayersCommand.h"
#include "PathTypeArguments.h"

#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

namespace host {

void PrintMakeValueUsage(std::FILE* err)
{
    std::fputs("  make-value TYPE TEXT [--output]            the value made of a parameter's text: its class,\n"
               "                                             catalog path and element kind (an output's with\n"
               "                                             --output)\n",
               err);
}

int RunMakeValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring typeName;
    std::wstring text;
    // A third word counts only when it is exactly "--output"; any other leaves this false, and
    // three words then fail the count below.
    const bool output = args.size() == 3 && args[2] == "--output";
    // The count is tested first, so args[0] and args[1] are read only when both exist.
    if ((args.size() != 2 && !output) || !WideFromUtf8(args[0], typeName) || !WideFromUtf8(args[1], text)) {
        std::fputs("error: make-value takes a data type's name, a text and, for an output, --output\n", err);
        return 2;
    }
    if (FAILED(StorefoundRegisterClasses())) {
        std::fputs("error: the workspace factories cannot be registered\n", err);
        return 1;
    }
    ComPtr<IGPDataType> type;
    if (FAILED(DataTypeOfName(typeName, type)) || !type) {
        std::fprintf(err, "error: no data type is named '%s'\n", Utf8FromWide(typeName).c_str());
        return 1;
    }
    ComPtr<IGPUtilities4> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    ComPtr<IGPValue> value;
    const HRESULT made =
        utilities->MakeDataElementFromValue(BString(text).get(), type.get(), output ? 1 : 0, value.put());
    // A success status without an object also ends here, in which case the number printed is that
    // of a success.
    if (FAILED(made) || !value) {
        std::fprintf(err, "error: no value is made of the text (0x%08X)\n", static_cast<unsigned>(made));
        return 1;
    }
    std::fprintf(out, "class: %s\n", ClassText(value.get()).c_str());
    // The interface the value answers to picks the lines: a data element has a path and a kind,
    // and any other value is shown by its text.
    if (auto element = QueryAs<IDataElement>(value.get())) {
        BString path;
        BString kind;
        (void)element->get_CatalogPath(path.put());
        (void)element->get_Type(kind.put());
        std::fprintf(out, "catalog path: %s\nelement kind: %s\n", Utf8FromWide(path.view()).c_str(),
                     Utf8FromWide(kind.view()).c_str());
    } else {
        BString shown;
        (void)value->GetAsText(shown.put());
        std::fprintf(out, "text: %s\n", Utf8FromWide(shown.view()).c_str());
    }
    return 0;
}

} // namespace host
