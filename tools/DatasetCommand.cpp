/*
 * Opens a catalog path through the geoprocessing utilities and prints the status, name and type of
 * the dataset. The workspace factories are registered before the utilities are used.
 */
#include "DatasetCommand.h"

#include "MainJob.h"

#include "com/com_ptr.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

namespace host {

void PrintDatasetUsage(std::FILE* err)
{
    std::fputs("  dataset PATH                               the dataset a catalog path opens, its name and type\n",
               err);
}

int RunDataset(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring path;
    // A word starting with two dashes is taken for a mistyped option and not for a path.
    if (args.size() != 1 || args[0].substr(0, 2) == "--" || !DecodeArgument(args[0], "the path", path, err)) {
        std::fputs("usage:\n", err);
        PrintDatasetUsage(err);
        return kBadInput;
    }
    if (const HRESULT hr = StorefoundRegisterClasses(); FAILED(hr))
        return Fail(err, "the workspace factories cannot be registered", hr);
    ComPtr<IGPUtilities4> utilities;
    // A creation that succeeds but yields no object has no failure code of its own, so
    // E_NOINTERFACE is reported for it.
    if (const HRESULT hr = OxCreateInstance(CLSID_GPUtilities, utilities); FAILED(hr) || !utilities)
        return Fail(err, "the utilities object cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    ComPtr<IDataset> dataset;
    const HRESULT status = utilities->GetWorkspaceFromPath(BString(path).get(), dataset.put());
    std::fprintf(out, "status: %s\n", StatusName(status).c_str());
    // The status is already printed by now, so a path that opens nothing still shows why.
    if (!dataset)
        return kLibraryFailed;
    BString name;
    LONG type = -1;
    dataset->get_Name(name.put());
    dataset->get_Type(&type);
    std::fprintf(out, "name: %s\ntype: %ld\n", Utf8FromWide(name.view()).c_str(), static_cast<long>(type));
    return kDone;
}

} // namespace host
