/*
 * Finds a layer of the open project by its name and prints the display path of its dataset. One
 * utilities object serves both ends: GetLayerDisplayInfo gives the map member,
 * GetMapMemberDefinition its definition, and GetDatasetDisplayName makes the path from that
 * definition. A failure at any step goes to err and leaves out untouched.
 */
#include "DisplayPathCommand.h"

#include "com/utf8.h"
#include "docmodel/CIMDefinitions.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "viewfound/MapEngine.h"

#include <string>

namespace host {

void PrintDisplayPathUsage(std::FILE* err)
{
    std::fputs("  display-path LAYER                         the display path of "
               "the data behind a layer of\n"
               "                                             the project opened "
               "with --project\n",
               err);
}

int RunDisplayPath(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring name;
    // The count is tested first, so args[0] is read only when it exists; text that does not decode
    // from UTF-8 is refused like a missing name.
    if (args.size() != 1 || args[0].empty() || !WideFromUtf8(args[0], name)) {
        std::fputs("error: display-path needs one layer name or path\n", err);
        return 2;
    }
    ComPtr<IGPUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    ComPtr<IUnknown> member;
    const HRESULT found = utilities->GetLayerDisplayInfo(BString(name).get(), member.put(), nullptr);
    ComPtr<ICIMDefinition> definition;
    // A lookup that succeeds without giving a member is handled like a failed one, and so is a
    // member without a definition, since the next call works on the definition.
    if (FAILED(found) || !member || FAILED(GetMapMemberDefinition(member.get(), definition.put())) || !definition) {
        std::fprintf(err, "error: no layer '%ls' in the open project (status 0x%08X)\n", name.c_str(),
                     static_cast<unsigned>(found));
        return 1;
    }
    BString path;
    if (const HRESULT hr = utilities->GetDatasetDisplayName(definition.get(), path.put()); FAILED(hr)) {
        std::fprintf(err, "error: the layer '%ls' has no display path (status 0x%08X)\n", name.c_str(),
                     static_cast<unsigned>(hr));
        return 1;
    }
    std::fprintf(out, "%ls: %ls\n", name.c_str(), path.c_str());
    return 0;
}

} // namespace host
