// The faces a dataset or workspace answers around deleting and renaming
// datasets.
//
// | interface               | slot | operation                                |
// |-------------------------|------|------------------------------------------|
// | IDatasetHandles         | 4    | CloseHandles (what the platform holds    |
// |                         |      | open on the dataset's files)             |
// | IWorkspaceDatasetDelete | 3    | DeleteByName (a dataset name)            |
// | IMosaicDataset          | 3    | get_Catalog (the catalog table); a       |
// |                         |      | mosaic dataset may take another name     |
// |                         |      | than the one asked for                   |
// | IDatasetAlias           | 6    | put_AliasName                            |
// | ITableNameParser        | 9    | ParseTableName ("db.owner.t" in three    |
// |                         |      | parts)                                   |
// | IDatabaseObjectName     | -    | the marker of database object names (a   |
// |                         |      | feature dataset's name answers its own   |
// |                         |      | mark, storefound/INames.h)               |
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IDatasetName;
struct ITable;

struct IDatasetHandles : IUnknown {
    static constexpr IID iid = MakeGuid("{CEB04628-FE3E-4244-AD06-FBB0754E0016}");
    VELTRAXIS_RESERVED_SLOT(DatasetHandles3)
    // Lets go of the dataset's open files, so that they can be removed or
    // given another name; the object answers nothing afterwards.
    virtual HRESULT CloseHandles() = 0; // 4

protected:
    ~IDatasetHandles() = default;
};

struct IWorkspaceDatasetDelete : IUnknown {
    static constexpr IID iid = MakeGuid("{FF866B9F-6F94-11D3-80E5-00C04F686238}");
    virtual HRESULT DeleteByName(IDatasetName* name) = 0; // 3

protected:
    ~IWorkspaceDatasetDelete() = default;
};

// A mosaic dataset: GDAL has none, so only doubles answer it.
struct IMosaicDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{73B65B1D-3314-444D-A1E1-64BAE578DF7A}");
    virtual HRESULT get_Catalog(ITable** catalog) // 3
    {
        if (catalog)
            *catalog = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IMosaicDataset() = default;
};
VELTRAXIS_MARKER_INTERFACE(IDatabaseObjectName, "{62EE07D6-09C4-11D4-A05E-00C04F6BDD84}")

struct IDatasetAlias : IUnknown {
    static constexpr IID iid = MakeGuid("{64654191-E2E8-11D2-8A56-000000000000}");
    VELTRAXIS_RESERVED_SLOTS(DatasetAlias, 3, 4, 5)
    virtual HRESULT put_AliasName(BSTR alias) = 0; // 6

protected:
    ~IDatasetAlias() = default;
};

inline constexpr CLSID CLSID_TableNameParser = MakeGuid("{14D31324-EF5A-49CD-BB18-8F679E4829B1}");

struct ITableNameParser : IUnknown {
    static constexpr IID iid = MakeGuid("{43D4528B-764A-422B-B893-37590DFF6CF7}");
    VELTRAXIS_RESERVED_SLOTS(TableNameParser, 3, 4, 5, 6, 7, 8)
    // A qualified name split at its dots from the right: "db.owner.t" gives
    // "db", "owner", "t"; "owner.t" gives "", "owner", "t"; "t" only the
    // table. Each out is a new text.
    virtual HRESULT ParseTableName(BSTR qualified, BSTR* database, BSTR* owner, BSTR* table) = 0; // 9

protected:
    ~ITableNameParser() = default;
};
