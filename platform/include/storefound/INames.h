// Name objects of workspaces and datasets: what a dataset is called and the
// name of the workspace it lives in, with the registered name of that
// workspace's factory.
//
// Slots (0-2 are IUnknown's):
//
// | interface      | slot | operation                    |
// |----------------|------|------------------------------|
// | IWorkspaceName | 3-12 | reserved                     |
// |                | 13   | get_WorkspaceFactoryProgID   |
// | IDatasetName   | 3-7  | reserved                     |
// |                | 8    | get_WorkspaceName            |
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

struct IWorkspaceName : IUnknown {
    static constexpr IID iid = MakeGuid("{FADD975C-E36F-11D1-AA81-00C04FA33A15}");
    VELTRAXIS_RESERVED_SLOT(WorkspaceName3)
    VELTRAXIS_RESERVED_SLOT(WorkspaceName4)
    VELTRAXIS_RESERVED_SLOT(WorkspaceName5)
    VELTRAXIS_RESERVED_SLOT(WorkspaceName6)
    VELTRAXIS_RESERVED_SLOT(WorkspaceName7)
    VELTRAXIS_RESERVED_SLOT(WorkspaceName8)
    VELTRAXIS_RESERVED_SLOT(WorkspaceName9)
    VELTRAXIS_RESERVED_SLOT(WorkspaceName10)
    VELTRAXIS_RESERVED_SLOT(WorkspaceName11)
    VELTRAXIS_RESERVED_SLOT(WorkspaceName12)
    // The registered name of the workspace's factory class.
    virtual HRESULT get_WorkspaceFactoryProgID(BSTR* progId) = 0;

protected:
    ~IWorkspaceName() = default;
};

struct IDatasetName : IUnknown {
    static constexpr IID iid = MakeGuid("{89E75917-C287-11D1-AA77-00C04FA33A15}");
    VELTRAXIS_RESERVED_SLOT(DatasetName3)
    VELTRAXIS_RESERVED_SLOT(DatasetName4)
    VELTRAXIS_RESERVED_SLOT(DatasetName5)
    VELTRAXIS_RESERVED_SLOT(DatasetName6)
    VELTRAXIS_RESERVED_SLOT(DatasetName7)
    // The name of the workspace the dataset lives in; none when unknown.
    virtual HRESULT get_WorkspaceName(IWorkspaceName** workspaceName) = 0;

protected:
    ~IDatasetName() = default;
};
