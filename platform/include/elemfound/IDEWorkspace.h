// The workspace data element, as callers that need a workspace's kind read
// it. Only its first operation is named.
#pragma once

#include "com/unknown.h"

struct IDEWorkspace : IUnknown {
    static constexpr IID iid = MakeGuid("{C7B1FC10-308F-4FB5-890C-8B5293EAD096}");
    // The kind of the workspace: 0 a folder of files, 1 a local database,
    // other values the other kinds.
    virtual HRESULT get_WorkspaceType(LONG* type) = 0;

protected:
    ~IDEWorkspace() = default;
};
