// The faces of a workspace that carry its versioning parameters from one
// instance to another, as the SQLite workspaces of the "Geodatabase" kind
// (".geodatabase" files) answer them, with the factory faces that find a
// thread's instance of a connection, and the standard data connection.
//
// Slots (0-2 are IUnknown's):
//
// | interface                       | slot | operation                             |
// |---------------------------------|------|---------------------------------------|
// | IWorkspaceVersioningParameters  | 3    | GetParameters (A, B, C, D)            |
// |                                 | 4    | SetParameters (A, B, C, D)            |
// | IWorkspaceEditState             | 5    | IsBeingEdited                         |
// | IFeatureWorkspace               | 9    | CreateQueryDef (storefound/IWorkspace.h) |
// | IQueryDef                       | 4, 6 | put_Tables, put_SubFields; 9 Evaluate |
// | IQueryCursor                    | 5    | NextRow                               |
// | IQueryRow                       | 3    | get_Value (index)                     |
// | IWorkspaceFactory2              | 6    | ReadConnectionProperties (text; storefound/IWorkspace.h) |
// | IWorkspaceFactoryLookup         | 3    | OpenedWorkspace (properties, 0)       |
// | IStandardDataConnection         | 3, 5, 11 | connection text, factory code, dataset type |
//
// The workspace's SQL (IWorkspace slot 11) runs exactly three statements
// through GDAL's SQLite driver: "PRAGMA SYNCHRONOUS = OFF", "PRAGMA
// JOURNAL_MODE = OFF" and "PRAGMA TEMP_STORE = 1"; any other text is
// E_NOTIMPL. Journal mode OFF means that a crash while the database is
// written may leave it damaged: the library runs these only when the
// utilities object's option flag 5 asks for it. A query (IQueryDef, from
// the workspace's CreateQueryDef; other kinds have none) reads one pragma:
// the tables "pragma_synchronous" with the field "synchronous", or
// "pragma_journal_mode" with "journal_mode"; any other pair gives
// E_INVALIDARG when evaluated. Nothing built from data reaches SQLite.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "com/variant.h"

struct IPropertySet;

struct IWorkspaceVersioningParameters : IUnknown {
    static constexpr IID iid = MakeGuid("{39F883E4-6D4F-47B3-83A1-3FD13099AE09}");
    // The four values the instance keeps (0, 0, 0.0, 0.0 until set).
    virtual HRESULT GetParameters(LONG* a, LONG* b, double* c, double* d) = 0;
    virtual HRESULT SetParameters(LONG a, LONG b, double c, double d) = 0;

protected:
    ~IWorkspaceVersioningParameters() = default;
};

// A workspace's edit session and the edit operations inside it. On a
// GeoPackage the session is a GDAL transaction and each operation a SQLite
// savepoint; a file geodatabase keeps an emulated transaction without
// savepoints, so aborting an operation there rolls the whole session back.
// Shapefile and text workspaces answer E_NOTIMPL to StartEditing; the
// connected geodatabase core edits nothing here.
struct IWorkspaceEditState : IUnknown {
    static constexpr IID iid = MakeGuid("{995D5C92-15C6-11D2-89ED-006097AFF44E}");
    // E_FAIL while a session is open.
    virtual HRESULT StartEditing(VARIANT_BOOL withUndo) { return (void)withUndo, E_NOTIMPL; }
    // Commits (save) or rolls back the session; E_FAIL without one.
    virtual HRESULT StopEditing(VARIANT_BOOL save) { return (void)save, E_NOTIMPL; }
    virtual HRESULT IsBeingEdited(VARIANT_BOOL* edited) = 0;
    // E_FAIL without a session or while an operation is open.
    virtual HRESULT StartEditOperation() { return E_NOTIMPL; }
    // E_FAIL without an open operation.
    virtual HRESULT StopEditOperation() { return E_NOTIMPL; }
    virtual HRESULT AbortEditOperation() { return E_NOTIMPL; }
    // The 16-bit edit state: the bits below; 0 outside a session. A
    // workspace that keeps no operations answers from IsBeingEdited.
    virtual HRESULT get_EditState(SHORT* state)
    {
        if (!state)
            return E_POINTER;
        VARIANT_BOOL edited = VARIANT_FALSE;
        const HRESULT status = IsBeingEdited(&edited);
        *state = SUCCEEDED(status) && edited != VARIANT_FALSE ? kEditing : 0;
        return status;
    }

    static constexpr SHORT kEditing = 0x0001;
    static constexpr SHORT kOperationOpen = 0x0002;

protected:
    ~IWorkspaceEditState() = default;
};

struct IQueryRow : IUnknown {
    static constexpr IID iid = MakeGuid("{E53244C8-B61C-5CB5-9E7A-8175FA8B3CDB}");
    virtual HRESULT get_Value(LONG index, VARIANT* value) = 0;

protected:
    ~IQueryRow() = default;
};

struct IQueryCursor : IUnknown {
    static constexpr IID iid = MakeGuid("{EBF4B9A8-6153-5064-9EA2-F55185C9191D}");
    VELTRAXIS_RESERVED_SLOT(QueryCursor3)
    VELTRAXIS_RESERVED_SLOT(QueryCursor4)
    // The next row and S_OK; none and S_FALSE past the last.
    virtual HRESULT NextRow(IQueryRow** row) = 0;

protected:
    ~IQueryCursor() = default;
};

struct IQueryDef : IUnknown {
    static constexpr IID iid = MakeGuid("{2B7D6A37-72BB-5718-8A7E-5FAFB9C21FF0}");
    VELTRAXIS_RESERVED_SLOT(QueryDef3)
    virtual HRESULT put_Tables(BSTR tables) = 0;
    VELTRAXIS_RESERVED_SLOT(QueryDef5)
    virtual HRESULT put_SubFields(BSTR fields) = 0;
    VELTRAXIS_RESERVED_SLOT(QueryDef7)
    VELTRAXIS_RESERVED_SLOT(QueryDef8)
    virtual HRESULT Evaluate(IQueryCursor** cursor) = 0;

protected:
    ~IQueryDef() = default;
};

struct IWorkspaceFactoryLookup : IUnknown {
    static constexpr IID iid = MakeGuid("{B9856A19-4F3B-4ED6-9A04-4FB1F4ABCA31}");
    // The calling thread's instance of the workspace the properties'
    // "DATABASE" names, opened the first time the thread asks; the same
    // instance afterwards, while the thread lives.
    virtual HRESULT OpenedWorkspace(IPropertySet* properties, LONG flags, IUnknown** workspace) = 0;

protected:
    ~IWorkspaceFactoryLookup() = default;
};

struct IStandardDataConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{6202CB45-3EC5-43AB-AA4F-DBCB78CC305C}");
    virtual HRESULT get_WorkspaceConnectionString(BSTR* text) = 0;
    VELTRAXIS_RESERVED_SLOT(StandardDataConnection4)
    virtual HRESULT get_WorkspaceFactory(LONG* code) = 0;
    VELTRAXIS_RESERVED_SLOT(StandardDataConnection6)
    VELTRAXIS_RESERVED_SLOT(StandardDataConnection7)
    VELTRAXIS_RESERVED_SLOT(StandardDataConnection8)
    // The name of the dataset the connection names; a connection that does
    // not tell answers E_NOTIMPL.
    virtual HRESULT get_DatasetName(BSTR* name)
    {
        if (name)
            *name = nullptr;
        return E_NOTIMPL;
    }
    VELTRAXIS_RESERVED_SLOT(StandardDataConnection10)
    // The type of the dataset the connection names; a connection that
    // does not tell answers E_NOTIMPL.
    virtual HRESULT get_DatasetType(LONG* type)
    {
        if (type)
            *type = -1;
        return E_NOTIMPL;
    }

protected:
    ~IStandardDataConnection() = default;
};
