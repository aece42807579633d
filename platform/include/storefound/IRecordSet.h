// Record sets: a snapshot of a table's rows that travels with a value,
// persists (stream, XML type "RecordSet") and becomes a table again in a
// workspace on demand.
//
// Slots (0-2 are IUnknown's; the positions callers know an operation by,
// the others reserved):
//
// | interface                | slot | operation                              |
// |--------------------------|------|----------------------------------------|
// | IRecordSet               | 3    | get_Fields                             |
// |                          | 5    | get_HasFields (16-bit flag)            |
// |                          | 6    | get_Table (the export)                 |
// |                          | 7    | get_RowCount                           |
// | IRecordSetBuilder        | 3    | CreateTable (fields, out table)        |
// |                          | 5    | SetSourceTable (table, filter)         |
// | IRecordSetStorage        | 7    | putref_TargetWorkspace                 |
// |                          | 8    | put_TableName                          |
// |                          | 10   | get_StorageOptions                     |
// | IRecordSetCopy           | 7    | CopyToWorkspace (workspace, name, out) |
// | IRecordSetStorageOptions | 3    | get_StoresInWorkspace                  |
// | IRecordSetSelection      | 3    | get_SelectionFilter                    |
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "storefound/IField.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

inline constexpr CLSID CLSID_RecordSet = MakeGuid("{B517E8C7-6EC0-46E0-80BB-D61ED691C5CE}");

struct IRecordSet : IUnknown {
    static constexpr IID iid = MakeGuid("{4510A65B-ACD1-4046-B8B0-10F9D0DA673F}");
    // The snapshot's fields (null before the record set has any).
    virtual HRESULT get_Fields(IFields** fields) = 0;
    VELTRAXIS_RESERVED_SLOT(RecordSet4)
    // True while the record set has fields, so that a table can be made.
    virtual HRESULT get_HasFields(VARIANT_BOOL* hasFields) = 0;
    // The table of the rows: the source or built table when there is one,
    // else a new table in the target workspace (the calling thread's
    // in-memory workspace "GPInMemoryWorkspace" when no target was set)
    // holding the snapshot's rows; the same table afterwards.
    virtual HRESULT get_Table(ITable** table) = 0;
    virtual HRESULT get_RowCount(LONG* count) = 0;

protected:
    ~IRecordSet() = default;
};

// The name the component model's hosts know the record set face by.
using IHostRecordSet = IRecordSet;

struct IRecordSetBuilder : IUnknown {
    static constexpr IID iid = MakeGuid("{40D32697-0B40-4023-8D73-20E004B5377B}");
    // Makes the record set's table, empty, with these fields, in the target
    // workspace (or the thread's in-memory one); rows stored into it belong
    // to the record set.
    virtual HRESULT CreateTable(IFields* fields, ITable** table) = 0;
    VELTRAXIS_RESERVED_SLOT(RecordSetBuilder4)
    // Takes the table's fields and the rows that the filter (null: every
    // row) selects; the table becomes the record set's table.
    virtual HRESULT SetSourceTable(ITable* table, IQueryFilter* filter) = 0;

protected:
    ~IRecordSetBuilder() = default;
};

struct IRecordSetStorage : IUnknown {
    static constexpr IID iid = MakeGuid("{C29D73CB-1E36-4127-B425-5A9418A556D5}");
    VELTRAXIS_RESERVED_SLOT(RecordSetStorage3)
    VELTRAXIS_RESERVED_SLOT(RecordSetStorage4)
    VELTRAXIS_RESERVED_SLOT(RecordSetStorage5)
    VELTRAXIS_RESERVED_SLOT(RecordSetStorage6)
    // Where get_Table makes the table, when it has none yet: the workspace
    // (a null one keeps the one set before) and the table's name (an empty
    // one keeps the name given before; E_INVALIDARG for no plain name).
    virtual HRESULT putref_TargetWorkspace(IWorkspace* workspace) = 0;
    virtual HRESULT put_TableName(BSTR tableName) = 0;
    VELTRAXIS_RESERVED_SLOT(RecordSetStorage9)
    // How the record set keeps its table (IRecordSetStorageOptions).
    virtual HRESULT get_StorageOptions(IUnknown** options) = 0;

    // Both targets at once.
    HRESULT SetTarget(IWorkspace* workspace, BSTR tableName)
    {
        const HRESULT hr = putref_TargetWorkspace(workspace);
        return FAILED(hr) ? hr : put_TableName(tableName);
    }

protected:
    ~IRecordSetStorage() = default;
};

struct IRecordSetStorageOptions : IUnknown {
    static constexpr IID iid = MakeGuid("{4E894C83-2153-49AE-AE73-311D87BE8BE9}");
    // True: the record set's table is made in a workspace (the target).
    virtual HRESULT get_StoresInWorkspace(VARIANT_BOOL* inWorkspace) = 0;

protected:
    ~IRecordSetStorageOptions() = default;
};

struct IRecordSetCopy : IUnknown {
    static constexpr IID iid = MakeGuid("{2D6CB9CC-C6A0-437F-A431-9C9B7FDC4862}");
    VELTRAXIS_RESERVED_SLOT(RecordSetCopy3)
    VELTRAXIS_RESERVED_SLOT(RecordSetCopy4)
    VELTRAXIS_RESERVED_SLOT(RecordSetCopy5)
    VELTRAXIS_RESERVED_SLOT(RecordSetCopy6)
    // A new table named name in the workspace holding the snapshot's rows;
    // the record set's own table does not change.
    virtual HRESULT CopyToWorkspace(IWorkspace* workspace, BSTR name, ITable** table) = 0;

protected:
    ~IRecordSetCopy() = default;
};

// The filter a snapshot was taken from its source table with: writers that
// read the rows through the table select the same ones. The identifier is
// the project's name-based one.
struct IRecordSetSelection : IUnknown {
    static constexpr IID iid = MakeGuid("{EA5CEF65-E6E7-540F-9989-9DA6157C1CF8}");
    // The filter, or null when every row of the table is the snapshot's.
    virtual HRESULT get_SelectionFilter(IQueryFilter** filter) = 0;

protected:
    ~IRecordSetSelection() = default;
};
