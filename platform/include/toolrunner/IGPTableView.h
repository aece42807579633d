// The geoprocessing core library's table view faces: the table view value
// (a table data element seen through a name, a field info, a where clause,
// a selection and map and display names), its data type marker, the
// subtype table (a table view holding the table views of a subtype group)
// and its type marker.
//
// Slots of IGPTableView (0-2 are IUnknown's), each getter before its
// setter: 3-4 name string, 5-6 data element table, 7-8 field info, 9-10
// where clause, 11-12 layer id, 13-14 FID set, 15-16 map name, 17-21
// reserved, 22-23 display name, 24-25 table definition, 26-27 table data
// connection. Every getter gives E_POINTER for a null out; objects are
// handed out with a reference added, none when none is held. Values that
// only stand for a view (test doubles, other kinds' faces) answer
// E_NOTIMPL for the operations they do not keep.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IArray;
struct ICIMDefinition;
struct IDataElement;
struct IDETable;
struct IFIDSet;
struct IGPFieldInfo;

struct IGPTableView : IUnknown {
    static constexpr IID iid = MakeGuid("{54B87A95-1BD1-42B6-ADDF-6DAB68BA8F56}");
    virtual HRESULT get_NameString(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT put_NameString(BSTR) { return E_NOTIMPL; }
    virtual HRESULT get_DETable(IDETable**) { return E_NOTIMPL; }
    virtual HRESULT putref_DETable(IDETable*) { return E_NOTIMPL; }
    virtual HRESULT get_FieldInfo(IGPFieldInfo**) { return E_NOTIMPL; }
    virtual HRESULT putref_FieldInfo(IGPFieldInfo*) { return E_NOTIMPL; }
    virtual HRESULT get_WhereClause(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT put_WhereClause(BSTR) { return E_NOTIMPL; }
    // The identifier of the map member the view stands for; below 1 when
    // it stands for none.
    virtual HRESULT get_LayerID(LONG* id) = 0;
    virtual HRESULT put_LayerID(LONG) { return E_NOTIMPL; }
    virtual HRESULT get_FIDSet(IFIDSet**) { return E_NOTIMPL; }
    virtual HRESULT putref_FIDSet(IFIDSet*) { return E_NOTIMPL; }
    virtual HRESULT get_MapName(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT put_MapName(BSTR) { return E_NOTIMPL; }
    VELTRAXIS_RESERVED_SLOT(TableView17)
    VELTRAXIS_RESERVED_SLOT(TableView18)
    VELTRAXIS_RESERVED_SLOT(TableView19)
    VELTRAXIS_RESERVED_SLOT(TableView20)
    VELTRAXIS_RESERVED_SLOT(TableView21)
    virtual HRESULT get_DisplayName(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT put_DisplayName(BSTR) { return E_NOTIMPL; }
    // The document-model definition the view holds; null when none.
    virtual HRESULT get_TableDefinition(ICIMDefinition** definition) = 0;
    virtual HRESULT putref_TableDefinition(ICIMDefinition*) { return E_NOTIMPL; }
    // The document-model data connection of the view's table; null when it
    // has none.
    virtual HRESULT get_TableDataConnection(IUnknown** connection) = 0;
    virtual HRESULT putref_TableDataConnection(IUnknown*) { return E_NOTIMPL; }

protected:
    ~IGPTableView() = default;
};

// The index of the document-model repository (thread) whose map holds the
// view; -1 when none.
struct IGPTableView2 : IUnknown {
    static constexpr IID iid = MakeGuid("{65915A51-DB61-4F9E-B65E-7ECCD910F845}");
    virtual HRESULT get_RepID(LONG* id) = 0;
    virtual HRESULT put_RepID(LONG id) = 0;

protected:
    ~IGPTableView2() = default;
};

struct IGPTableViewImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{65DA2717-8FD5-488D-9BD3-8EF88A548BE3}");
    // The data element the view was made of, as it was made.
    virtual HRESULT get_OriginalDE(IDataElement** element) = 0;

protected:
    ~IGPTableViewImpl() = default;
};

struct IGPTableViewType : IUnknown {
    static constexpr IID iid = MakeGuid("{8210D3A5-AB1D-4038-A5EC-4B8EC02DEFD3}");

protected:
    ~IGPTableViewType() = default;
};

// The table views of a subtype table, in order (an IArray of IGPTableView).
struct IGPStandaloneTableCollection : IUnknown {
    static constexpr IID iid = MakeGuid("{42C4E289-F938-4ED9-8069-939785862176}");
    virtual HRESULT get_Tables(IArray** tables) = 0;
    virtual HRESULT putref_Tables(IArray* tables) = 0;

protected:
    ~IGPStandaloneTableCollection() = default;
};

struct IGPSubtypeTable : IUnknown {
    static constexpr IID iid = MakeGuid("{DCF3613E-7D36-4757-866F-40863AEE014F}");

protected:
    ~IGPSubtypeTable() = default;
};

struct IGPSubtypeTableType : IUnknown {
    static constexpr IID iid = MakeGuid("{3E426A11-FB77-4973-9239-2C8051D644D2}");

protected:
    ~IGPSubtypeTableType() = default;
};

