/*
 * Makes a name object for a dataset of a chosen kind at a path and prints what it says about
 * itself. The first word selects a member function from a table, the path and the utilities come
 * from a shared argument reader, and the chosen function is then called on those utilities.
 */
#include "DatasetNameCommand.h"

#include "PathTypeArguments.h"

#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "storefound/INames.h"
#include "veltraxis/IDEUtilities.h"

#include <string>

namespace host {
namespace {

using Maker = HRESULT (IDEUtilitiesImpl::*)(BSTR, IName**);

// Each accepted word is paired with the method that makes that kind of name. A new kind needs a
// row here and a mention in the usage and error texts.
constexpr struct {
    std::string_view word;
    Maker maker;
} kKinds[] = {
    {"feature-class", &IDEUtilitiesImpl::CreateFeatureClassName},
    {"raster", &IDEUtilitiesImpl::CreateRasterDatasetName},
    {"dataset", &IDEUtilitiesImpl::CreateDatasetName},
    {"table", &IDEUtilitiesImpl::CreateTableName},
};

// Reads one text property through a pointer to its getter, so name and category share the
// conversion to UTF-8.
std::string Text(HRESULT (IDatasetName::*get)(BSTR*), IDatasetName* name)
{
    BString text;
    (name->*get)(text.put());
    return Utf8FromWide(text.view());
}

} // namespace

void PrintDatasetNameUsage(std::FILE* err)
{
    std::fputs("  dataset-name feature-class|raster|dataset|table PATH\n"
               "                                              the name made for a dataset at a path\n",
               err);
}

int RunDatasetName(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    Maker maker = nullptr;
    for (const auto& kind : kKinds)
        if (!args.empty() && args[0] == kind.word)
            maker = kind.maker;
    // Exactly two words are required, which also makes the subspan below hold just the path.
    if (!maker || args.size() != 2) {
        std::fputs("error: dataset-name takes feature-class, raster, dataset or table and one path\n", err);
        return 2;
    }
    PathTypeArguments read;
    if (const int code = ReadPathTypeArguments("dataset-name", args.subspan(1), err, read))
        return code;
    ComPtr<IName> name;
    const HRESULT status = (read.utilities.get()->*maker)(BString(read.path).get(), name.put());
    // Going through unsigned keeps the number at eight digits. Where long has 64 bits, a negative
    // status converted directly would be sign-extended to sixteen.
    std::fprintf(out, "status\t0x%08lX\n", static_cast<unsigned long>(static_cast<unsigned>(status)));
    if (!name)
        return 1;
    const auto dataset = name.query<IDatasetName>();
    // A name that is not a dataset name still counts as made, so the exit code is 0.
    if (!dataset) {
        std::fputs("kind\tother\n", out);
        return 0;
    }
    LONG type = -1;
    dataset->get_Type(&type);
    std::fprintf(out, "kind\t%ld\nname\t%s\ncategory\t%s\n", static_cast<long>(type),
                 Text(&IDatasetName::get_Name, dataset.get()).c_str(),
                 Text(&IDatasetName::get_Category, dataset.get()).c_str());
    ComPtr<IWorkspaceName> workspace;
    // Both stay empty, and print as blanks, when the name has no workspace.
    BString path, factory;
    if (SUCCEEDED(dataset->get_WorkspaceName(workspace.put())) && workspace) {
        workspace->get_PathName(path.put());
        workspace->get_WorkspaceFactoryProgID(factory.put());
    }
    std::fprintf(out, "workspace\t%s\nfactory\t%s\n", Utf8FromWide(path.view()).c_str(),
                 Utf8FromWide(factory.view()).c_str());
    return 0;
}

} // namespace host
