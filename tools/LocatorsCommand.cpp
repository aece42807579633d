/*
 * Lists the locators that the project's utilities object enumerates, one line each with the path,
 * a tab and the name. The object comes from ProjectUtilities, and a failure to get it or the
 * enumerator ends the command before a line is printed.
 */
#include "LocatorsCommand.h"

#include "MainJob.h"
#include "ProjectUtilities.h"

#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPUtilitiesImpl.h"

namespace host {

void PrintLocatorsUsage(std::FILE* err)
{
    std::fputs("  locators --project P                       the project's valid batch locators: path, then name\n",
               err);
}

int RunLocators(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    if (!args.empty()) {
        std::fputs("error: locators takes no arguments\n", err);
        PrintLocatorsUsage(err);
        return 2;
    }
    ComPtr<IGPUtilitiesImpl> utilities = ProjectUtilities("locators", err);
    if (!utilities)
        return 1;
    ComPtr<IEnumGPValue> locators;
    const HRESULT hr = utilities->GetLocatorsConnection(locators.put());
    if (FAILED(hr)) {
        std::fprintf(err, "error: the locators cannot be read: %s\n", StatusName(hr).c_str());
        return 1;
    }
    ComPtr<IGPValue> value;
    // The loop stops at the first status other than S_OK or at a null value. A null enumerator
    // after a successful call prints nothing and still answers 0.
    while (locators && locators->Next(value.put()) == S_OK && value) {
        BString path;
        BString name;
        (void)value->GetAsText(path.put());
        // The name belongs to the data element interface; a value without it is listed with an
        // empty name.
        if (auto element = value.query<IDataElement>())
            (void)element->get_Name(name.put());
        std::fprintf(out, "%ls\t%ls\n", path.c_str(), name.c_str());
    }
    return 0;
}

} // namespace host
