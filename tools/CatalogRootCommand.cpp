/*
 * Splits one catalog path into root, catalog name, file and parent by asking the data element
 * utilities, and prints the four parts. The first two come from the implementation interface and
 * the last two from a second interface queried from the same object.
 */
#include "CatalogRootCommand.h"

#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IDEUtilities.h"

#include <string>

namespace host {

void PrintCatalogRootUsage(std::FILE* err)
{
    std::fputs("  catalog-root PATH                          a catalog path's folder, catalog name, file and parent\n",
               err);
}

int RunCatalogRoot(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring text;
    // The count is tested first, so the first word is read only when there is one.
    if (args.size() != 1 || !WideFromUtf8(args[0], text)) {
        std::fputs("error: catalog-root takes one path of valid text\n", err);
        return 2;
    }
    ComPtr<IDEUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_DEUtilities, utilities)) || !utilities) {
        std::fputs("error: the data element utilities cannot be had\n", err);
        return 1;
    }
    auto main = QueryAs<IDEUtilities>(utilities.get());
    // The strings start empty, so a part that is not supplied, such as file and parent without the
    // second interface, prints as a blank.
    BString path(text), root, name, file, parent;
    utilities->GetConnectionFileRoot(path.get(), root.put());
    utilities->GetConnectionFileName(path.get(), name.put());
    if (main) {
        main->GetFileOfPath(path.get(), file.put());
        main->GetParentOfPath(path.get(), parent.put());
    }
    std::fprintf(out, "root: %s\ncatalog name: %s\nfile: %s\nparent: %s\n", Utf8FromWide(root.view()).c_str(),
                 Utf8FromWide(name.view()).c_str(), Utf8FromWide(file.view()).c_str(),
                 Utf8FromWide(parent.view()).c_str());
    return 0;
}

} // namespace host
