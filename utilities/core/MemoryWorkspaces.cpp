// The three memory workspaces, each found by name through its kind's
// factory and made there when it does not exist yet.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/PropertySet.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "utilities/core/CreateMember.h"

namespace kavo {

// Only opens and never creates, so a workspace that does not exist is left alone. Failures are
// dropped, as the caller gets no status.
void DeleteMemoryWorkspace(IWorkspaceFactory* factory, const wchar_t* name) noexcept
{
    if (!factory)
        return;
    (void)Boundary([&] {
        ComPtr<IWorkspace> workspace;
        if (FAILED(factory->OpenFromFile(BString(name).get(), 0, workspace.put())) || !workspace)
            return S_OK;
        if (auto dataset = workspace.query<IDataset>())
            (void)dataset->Delete();
        return S_OK;
    });
}

// The factory argument is the caller's kept slot: it is filled on the first call and reused
// afterwards. If making the factory fails, the slot stays empty and the next call tries again.
HRESULT GPUtilities::OpenMemoryWorkspace(REFCLSID factoryClass, ComPtr<IWorkspaceFactory>& factory,
                                         const wchar_t* name, const wchar_t* connection, IWorkspace** workspace)
{
    CLEAR_OUT_OR_RETURN(workspace);
    if (!factory)
        factory = CreateMember<IWorkspaceFactory>(factoryClass);
    // Without a factory there is nothing to open or make the workspace with.
    RETURN_HR_IF(E_FAIL, !factory);
    return Boundary([&]() -> HRESULT {
        BString workspaceName(name);
        ComPtr<IWorkspace> opened;
        const HRESULT hr = factory->OpenFromFile(workspaceName.get(), 0, opened.put());
        // The pointer decides, not the status, and the factory's own status goes back with the
        // opened workspace. Only a null result leads on to creating one.
        if (opened) {
            *workspace = opened.detach();
            return hr;
        }
        auto properties = CreateMember<IPropertySet>(CLSID_PropertySet);
        ComPtr<IWorkspaceName> made;
        // Create gives a name object and not the workspace itself, so the name has to be opened
        // and the result queried for IWorkspace.
        RETURN_IF_FAILED(factory->Create(BString(connection).get(), workspaceName.get(), properties.get(), 0, made.put()));
        auto madeName = made.query<IName>();
        RETURN_HR_IF(E_FAIL, !madeName);
        ComPtr<IUnknown> object;
        RETURN_HR_IF(E_FAIL, FAILED(madeName->Open(object.put())) || !object);
        return QueryTo<IWorkspace>(object.get(), workspace);
    });
}

// This getter and the two below differ only in factory class, kept factory, workspace name and
// connection text. These must stay matched, because the name used to create a workspace is also
// the one that finds it next time.
HRESULT GPUtilities::GetInMemoryWorkspace(IWorkspace** workspace)
{
    return OpenMemoryWorkspace(CLSID_InMemoryWorkspaceFactory, memoryWorkspaces_.inMemory, kInMemoryWorkspaceName,
                               L"in_memory", workspace);
}

HRESULT GPUtilities::GetMemoryWorkspace(IWorkspace** workspace)
{
    return OpenMemoryWorkspace(CLSID_MemoryWorkspaceFactory, memoryWorkspaces_.memory, kMemoryWorkspaceName, L"memory",
                               workspace);
}

HRESULT GPUtilities::GetArrowTableWorkspace(IWorkspace** workspace)
{
    return OpenMemoryWorkspace(CLSID_ArrowTableWorkspaceFactory, memoryWorkspaces_.arrowTable,
                               kArrowTableWorkspaceName, L"arrow_table", workspace);
}

} // namespace kavo
