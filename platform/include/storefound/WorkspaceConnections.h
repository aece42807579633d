// The faces through which a workspace's connection is refreshed and ended,
// and those of the items a dataset listing hands out.
//
// Slots (0-2 are IUnknown's):
//
// | interface               | slot | operation                                  |
// |-------------------------|------|--------------------------------------------|
// | IWorkspaceRefresh       | 3    | Refresh                                    |
// |                         | 4    | put_RefreshSwitch (flag)                   |
// | IWorkspaceConnectionEnd | 3    | EndConnection                              |
// | IListedItemNaming       | 3    | SetDatasetName (name)                      |
// | IListedItemClosing      | 3    | CloseItem                                  |
// | IWorkspaceRegistrations | 3    | DropRelationshipName (name)                |
// |                         | 4    | DropFeatureDatasetName (name)              |
// |                         | 5    | DropDatasetName (name)                     |
//
// A GDAL workspace answers the first two: its refresh drops the tables it
// has open so that the next open reads the file as it is now, and its
// connection end closes its GDAL handle as well (the next use opens the
// file again). Nothing of GDAL answers the item faces. The registrations
// face drops what a workspace keeps registered under a dataset's name:
// GDAL workspaces keep no registrations, so each drop answers S_FALSE.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IDataset;

struct IWorkspaceRefresh : IUnknown {
    static constexpr IID iid = MakeGuid("{588E5A0F-D09B-11D1-AA7C-00C04FA33A15}");
    virtual HRESULT Refresh() = 0;
    virtual HRESULT put_RefreshSwitch(VARIANT_BOOL on) = 0;
    // Lets go of the files the workspace holds open (a workbook's), so that
    // they can be removed or given another name.
    virtual HRESULT CloseOpenFiles() { return S_OK; }
    // The state of the workspace's connection to its source: the status
    // of its last attempt, and whether that status stands. A GDAL
    // workspace keeps no such connection: S_OK and false.
    virtual HRESULT GetConnectionState(VARIANT_BOOL* standing)
    {
        if (standing)
            *standing = VARIANT_FALSE;
        return S_OK;
    }

protected:
    ~IWorkspaceRefresh() = default;
};

struct IWorkspaceConnectionEnd : IUnknown {
    static constexpr IID iid = MakeGuid("{2A63A7FB-5050-11D3-9F74-00C04F6BDF0C}");
    virtual HRESULT EndConnection() = 0;

protected:
    ~IWorkspaceConnectionEnd() = default;
};

struct IListedItemNaming : IUnknown {
    static constexpr IID iid = MakeGuid("{3250C70B-F6EF-45DA-B46D-9C2BECD7D9D3}");
    virtual HRESULT SetDatasetName(BSTR name) = 0;

protected:
    ~IListedItemNaming() = default;
};

struct IListedItemClosing : IUnknown {
    static constexpr IID iid = MakeGuid("{26205DB2-3C85-4646-AD6D-9DFB566C9B60}");
    virtual HRESULT CloseItem() = 0;

protected:
    ~IListedItemClosing() = default;
};

// A relationship class among a workspace's datasets (dataset kind 11).
VELTRAXIS_MARKER_INTERFACE(IRelationshipClass, "{22B00693-8895-11D2-8A0D-006097AFF44E}")

struct IWorkspaceRegistrations : IUnknown {
    static constexpr IID iid = MakeGuid("{8952BA51-E087-11D1-888E-0000F877762D}");
    virtual HRESULT DropRelationshipName(BSTR name) = 0;
    virtual HRESULT DropFeatureDatasetName(BSTR name) = 0;
    virtual HRESULT DropDatasetName(BSTR name) = 0;

protected:
    ~IWorkspaceRegistrations() = default;
};

// A workspace that takes a refreshed dataset back as its own; GDAL's
// workspaces do not answer it.
struct IWorkspaceDatasetReset : IUnknown {
    static constexpr IID iid = MakeGuid("{C8404257-0CBD-11D4-9FAC-00C04F6BDF0C}");
    virtual HRESULT ResetDataset(IDataset* dataset) = 0;

protected:
    ~IWorkspaceDatasetReset() = default;
};
