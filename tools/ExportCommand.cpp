/*
 * Exports one feature class to another through the utilities object. Two data elements are made
 * first and given nothing but their catalog paths, and ExportFeatureClass takes them as source and
 * target. Wrong arguments answer 2, and any failure after that answers 1.
 */
#include "ExportCommand.h"

#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

namespace host {

void PrintExportUsage(std::FILE* err)
{
    std::fputs("  export SOURCE TARGET                       export a feature class into a new one\n", err);
}

int RunExport(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring source, target;
    // The count is tested first, so args[0] and args[1] are read only when both exist. Text that
    // is not valid UTF-8 and empty paths are refused alike.
    if (args.size() != 2 || !WideFromUtf8(args[0], source) || !WideFromUtf8(args[1], target) || source.empty() ||
        target.empty()) {
        std::fputs("error: export needs a source and a target feature class path\n", err);
        return 2;
    }
    ComPtr<IDataElement> input, output;
    if (FAILED(OxCreateInstance(CLSID_DEFeatureClass, input)) || !input ||
        FAILED(OxCreateInstance(CLSID_DEFeatureClass, output)) || !output ||
        FAILED(input->put_CatalogPath(BString(source).get())) ||
        FAILED(output->put_CatalogPath(BString(target).get()))) {
        std::fputs("error: the feature class elements cannot be made\n", err);
        return 1;
    }
    ComPtr<IGPUtilities4> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    const HRESULT status = utilities->ExportFeatureClass(input.get(), output.get());
    if (FAILED(status)) {
        // Failure goes to err with the status in hexadecimal, while the success line goes to out.
        std::fprintf(err, "error: %ls was not exported to %ls (0x%08X)\n", source.c_str(), target.c_str(),
                     static_cast<unsigned>(status));
        return 1;
    }
    std::fprintf(out, "exported %ls to %ls\n", source.c_str(), target.c_str());
    return 0;
}

} // namespace host
