// A thread capsule: an object that knows a definition's document-model path
// and connects, disconnects or refreshes that definition's data in a
// repository; the utilities object runs it on every document-model thread
// that holds the definition.
#pragma once

#include "com/unknown.h"

struct IThreadCapsule : IUnknown {
    static constexpr IID iid = MakeGuid("{0F310231-7A6B-580E-9783-4DAE96F26DEB}");
    // Runs the command ("connect", "connect_suspend", "refresh",
    // "disconnect" or another) on the definition in the repository, with the
    // workspace's edit state and the capsule flag.
    virtual HRESULT Run(IUnknown* repository, BSTR command, SHORT workspaceState, SHORT flag) = 0;
    // The document-model path of the definition the capsule works on.
    virtual HRESULT get_Path(BSTR* path) = 0;

protected:
    ~IThreadCapsule() = default;
};
