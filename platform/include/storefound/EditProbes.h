// What workspaces, datasets and tables may tell about how they are edited.
// The workspaces and tables GDAL opens answer none of these but the data
// connection flag at the end; each reader takes the default its caller
// names for an interface not answered.
//
// Slots (0-2 are IUnknown's; each face below has its operations from 3 on,
// in the order written). A dataset's value for the local-database test is
// slot 4 of its class extensions face, storefound/ClassExtensions.h.
#pragma once

#include "com/InterfaceMacros.h"
#include "storefound/ClassExtensions.h"

// Multi-user editing of a workspace's edit face.
struct IMultiuserWorkspaceEdit : IUnknown {
    static constexpr IID iid = MakeGuid("{861573B8-DE0E-465A-90A9-1E5ABD99A8B5}");
    virtual HRESULT SupportsMultiuserEditSessionMode(LONG mode, VARIANT_BOOL* supported) = 0;
    virtual HRESULT StartMultiuserEditing(LONG mode) = 0;

protected:
    ~IMultiuserWorkspaceEdit() = default;
};

// Present on an edit face that must not be edited multi-user.
VELTRAXIS_MARKER_INTERFACE(IMultiuserEditExclusion, "{EC0389A6-DAAC-4F1B-8F80-C94FD74CE7D6}")

// A flag with no name of its own (the faces below only differ by identifier).
#define VELTRAXIS_FLAG_FACE(Name, text)                                                            \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
        virtual HRESULT get_Flag(VARIANT_BOOL* flag) = 0;                                          \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };

// Workspace probe W.
VELTRAXIS_FLAG_FACE(IWorkspaceProbeW, "{209B2A41-2440-4B23-93E5-37F58F2D54CB}")
// Set when a workspace's edits take no edit operations.
VELTRAXIS_FLAG_FACE(IWorkspaceOperationSuppression, "{199A1F9D-435A-4118-9B3F-4E0B8F984AA0}")
// Dataset probe D.
VELTRAXIS_FLAG_FACE(IDatasetProbeD, "{234C31C1-9740-11D1-89E2-006097AFF44E}")
// The dataset's mode flag.
VELTRAXIS_FLAG_FACE(IDatasetModeFlag, "{4A1FB361-B863-11D1-9CE7-0000F8780619}")
// Dataset probes E and F.
VELTRAXIS_FLAG_FACE(IDatasetProbeE, "{2840C37D-0513-11D4-9FA7-00C04F6BDF0C}")
VELTRAXIS_FLAG_FACE(IDatasetProbeF, "{6905959D-1041-44F0-ADB9-2AEA9036CD59}")

#undef VELTRAXIS_FLAG_FACE

// Whether a dataset's or workspace's data comes through a connection the
// layer data operations leave alone. The workspaces and tables GDAL opens
// answer it, with false.
struct IDataConnectionFlag : IUnknown {
    static constexpr IID iid = MakeGuid("{448C5D21-9746-11D1-89E2-006097AFF44E}");
    virtual HRESULT get_ConnectionFlag(VARIANT_BOOL* flag) = 0;

protected:
    ~IDataConnectionFlag() = default;
};

// The local-database test of a workspace.
struct ILocalDatabaseTest : IUnknown {
    static constexpr IID iid = MakeGuid("{9AA14E6D-AA5A-4DAE-A868-D70E8FD5A0BE}");
    virtual HRESULT Test(LONG datasetType, LONG value, VARIANT_BOOL* result) = 0;

protected:
    ~ILocalDatabaseTest() = default;
};

// One item of a dataset's item list, with its two flags.
struct IListedDatasetItem : IUnknown {
    static constexpr IID iid = MakeGuid("{40EEEEA0-E6E0-4A80-8202-6D6DD84438BC}");
    virtual HRESULT get_FlagG(VARIANT_BOOL* flag) = 0;
    virtual HRESULT get_FlagH(VARIANT_BOOL* flag) = 0;

protected:
    ~IListedDatasetItem() = default;
};

// A dataset's items: Next answers S_OK and an item while items remain.
struct IDatasetItemList : IUnknown {
    static constexpr IID iid = MakeGuid("{E475A45E-5490-4B01-96BC-F79CE5E85870}");
    virtual HRESULT Next(IUnknown** item) = 0;

protected:
    ~IDatasetItemList() = default;
};

// The kind code of a table.
struct ITableKind : IUnknown {
    static constexpr IID iid = MakeGuid("{9A082D91-9812-11D1-8851-0000F877762D}");
    virtual HRESULT get_Kind(LONG* kind) = 0;

protected:
    ~ITableKind() = default;
};
