// What the geodatabase core's fuzz targets share: objects made by class
// identifier, and the thread's in-memory workspaces.
#pragma once

#include "FuzzTarget.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"

namespace storefuzzing {

#define STORE_FUZZ_CHECK(condition) FUZZ_CHECK(condition)

template <class I>
ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<I> object;
    STORE_FUZZ_CHECK(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.put_void()) == S_OK);
    return object;
}

// The thread's in-memory workspace of the name, made on first use and kept
// by the in-memory workspace factory from then on.
inline ComPtr<IWorkspace> InMemoryWorkspace(const wchar_t* name)
{
    ComPtr<IWorkspaceFactory> factory = Make<IWorkspaceFactory>(CLSID_InMemoryWorkspaceFactory);
    ComPtr<IWorkspace> workspace;
    if (FAILED(factory->OpenFromFile(BString(name).get(), 0, workspace.put()))) {
        ComPtr<IWorkspaceName> made;
        STORE_FUZZ_CHECK(factory->Create(nullptr, BString(name).get(), nullptr, 0, made.put()) == S_OK);
        STORE_FUZZ_CHECK(factory->OpenFromFile(BString(name).get(), 0, workspace.put()) == S_OK);
    }
    return workspace;
}

} // namespace storefuzzing
