/*
 * Prints the name and alias of each field of a table and, if asked, the one field that a name
 * finds. The path becomes a data element, whose value interface is handed to the utilities object
 * for both the field list and the search. The search comes after the full list, and its outcome
 * does not change the exit code.
 */
#include "FieldsCommand.h"

#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <optional>
#include <string>

namespace host {

void PrintFieldsUsage(std::FILE* err)
{
    std::fputs("  fields PATH [--find NAME] [--unqualified]  the fields of a table (name, alias) and the one\n"
               "                                             a name finds, by its last part too\n",
               err);
}

int RunFields(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring path;
    std::optional<std::wstring> wanted;
    bool unqualified = false;
    // The tests stop at the first that holds, so args[0] is read only when there is one. The loop
    // below also ends once bad is set, and all bad input shares one message.
    bool bad = args.empty() || !WideFromUtf8(args[0], path) || path.empty();
    for (std::size_t i = 1; !bad && i < args.size(); ++i) {
        if (args[i] == "--unqualified") {
            // Takes effect only together with --find, in either order; alone it is accepted and
            // changes nothing.
            unqualified = true;
        } else if (args[i] == "--find" && i + 1 < args.size()) {
            // The string must exist before the decoder can write into it. Its presence, not its
            // content, later decides whether a search runs.
            wanted.emplace();
            // Moves i onto the name, so the name is not read as an option. A --find in last place
            // fails the test above and falls to the bad branch.
            bad = !WideFromUtf8(args[++i], *wanted);
        } else {
            bad = true;
        }
    }
    if (bad) {
        std::fputs("error: fields needs a table path, then --find NAME or --unqualified\n", err);
        return 2;
    }
    ComPtr<IDataElement> element;
    if (const HRESULT opened = CreateTableElement(path.c_str(), element.put()); FAILED(opened)) {
        std::fprintf(err, "error: no table at %ls (status 0x%08X)\n", path.c_str(), static_cast<unsigned>(opened));
        return 1;
    }
    ComPtr<IGPUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    const auto value = QueryAs<IGPValue>(element.get());
    ComPtr<IFields> fields;
    LONG count = 0;
    if (FAILED(QueryAs<IGPUtilities4>(utilities.get())->GetFields(value.get(), fields.put())) || !fields ||
        FAILED(fields->get_FieldCount(&count))) {
        std::fprintf(err, "error: %ls has no fields\n", path.c_str());
        return 1;
    }
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        BString name;
        BString alias;
        // A field that fails to give its name or alias is left out and the rest are still listed.
        if (SUCCEEDED(fields->get_Field(i, field.put())) && field && SUCCEEDED(field->get_Name(name.put())) &&
            SUCCEEDED(field->get_AliasName(alias.put())))
            std::fprintf(out, "%ls\t%ls\n", name.c_str(), alias.c_str());
    }
    if (!wanted)
        return 0;
    ComPtr<IField> found;
    LONG index = -1;
    const HRESULT status = utilities->FindFieldEx(value.get(), BString(*wanted).get(),
                                                  unqualified ? VARIANT_TRUE : VARIANT_FALSE, &index, found.put());
    BString name;
    // Only S_OK with a field counts as found; other success codes print "not found" with their
    // status. Both cases answer 0, so scripts have to read the line itself.
    if (status == S_OK && found && SUCCEEDED(found->get_Name(name.put())))
        std::fprintf(out, "found: %ls (field %ld)\n", name.c_str(), static_cast<long>(index));
    else
        std::fprintf(out, "not found: %ls (0x%08X)\n", wanted->c_str(), static_cast<unsigned>(status));
    return 0;
}

} // namespace host
