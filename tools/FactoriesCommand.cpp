/*
 * Lists the workspace factories found in a component category, one tab-separated line for each.
 * The factory classes are registered first, then the category creates the factories one after
 * another, and each is asked for its class id. That id leads to both the kind and the registered
 * name.
 */
#include "FactoriesCommand.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/memory.h"
#include "com/utf8.h"
#include "oxbase/CategoryMgr.h"
#include "oxbase/UID.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceKinds.h"

#include <string>

namespace host {

void PrintFactoriesUsage(std::FILE* err)
{
    std::fputs("  factories                                  the workspace factories: kind, registered name, type\n",
               err);
}

int RunFactories(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    if (!args.empty()) {
        std::fputs("error: factories takes no arguments\n", err);
        return 2;
    }
    if (FAILED(StorefoundRegisterClasses())) {
        std::fputs("error: the workspace factories cannot be registered\n", err);
        return 1;
    }
    CategoryMgr category(CATID_WorkspaceFactories);
    // Ends at the first result that is not S_OK or gives no factory, so a failure midway ends the
    // list like its normal end and still answers 0.
    for (ComPtr<IWorkspaceFactory> factory; category.CreateNext(factory) == S_OK && factory;) {
        ComPtr<IUID> uid;
        GUID clsid{};
        // A factory whose class id cannot be read is skipped, as the kind and name both depend on
        // it.
        if (FAILED(factory->GetClassUID(uid.put())) || !uid || FAILED(uid.query<IGPClassInfo>()->GetGUID(&clsid, nullptr)))
            continue;
        const storefound::KindInfo* kind = storefound::FindKindByFactory(clsid);
        LPOLESTR progId = nullptr;
        std::wstring name;
        // A class without a registered name still gets its line, with the name column empty.
        if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) && progId)
            name = progId;
        CoTaskMemFree(progId);
        LONG type = -1;
        // The result is not checked; the preset -1 is printed if the getter writes nothing.
        factory->get_WorkspaceType(&type);
        std::fprintf(out, "%s\t%s\t%ld\n", kind ? Utf8FromWide(kind->category).c_str() : "?",
                     Utf8FromWide(name).c_str(), static_cast<long>(type));
    }
    return 0;
}

} // namespace host
