// Tables, feature classes, their cursors and rows, and the dataset face
// that tables, feature classes and workspaces share.
//
// Slots (0-2 are IUnknown's):
//
// | interface     | slot  | operation                                        |
// |---------------|-------|--------------------------------------------------|
// | IDataset      | 3     | get_Name                                         |
// |               | 4     | get_FullName (IName)                             |
// |               | 5     | get_BrowseName                                   |
// |               | 6     | reserved                                         |
// |               | 7     | get_Type (kavoDatasetType)                       |
// |               | 8-9   | reserved                                         |
// |               | 10    | get_Workspace                                    |
// |               | 11-14 | reserved                                         |
// |               | 15    | Delete                                           |
// |               | 16    | reserved                                         |
// |               | 17    | Rename                                           |
// | ITable        | 3     | reserved                                         |
// |               | 4     | get_Fields                                       |
// |               | 5-11  | Search, RowCount, CreateRow, GetRow,             |
// |               |       | get_OIDFieldName, get_HasOID, FindField          |
// |               | 12-13 | Insert, CreateRowBuffer                          |
// | IFeatureClass | 3-30  | reserved                                         |
// |               | 31    | Search (filter, recycling, out feature cursor)   |
// |               | 32-35 | get_ShapeType, get_ShapeFieldName, get_HasZ,     |
// |               |       | get_HasM                                         |
// | ICursor       | 3     | InsertRow (row buffer, out new id)               |
// |               | 4     | Flush                                            |
// |               | 5     | NextRow                                          |
// |               | 6-7   | get_Fields, FindField                            |
// | IRowBuffer    | 3-5   | get_Value, put_Value, get_Fields                 |
// | IFeatureBuffer| 3-5   | as IRowBuffer                                    |
// |               | 6-7   | get_Shape, putref_Shape                          |
// | IRow          | 3     | get_Value (index, out VARIANT)                   |
// |               | 4-9   | put_Value, get_Fields, get_OID, get_HasOID,      |
// |               |       | Store, get_Table                                 |
// | IFeatureCursor| 3-7   | as ICursor                                       |
// |               | 8     | NextFeature                                      |
// | IFeature      | 3-9   | as IRow                                          |
// |               | 10    | get_Shape                                        |
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "storefound/IField.h"
#include "storefound/IQueryFilter.h"
#include "com/InterfaceMacros.h"

struct IName;
struct IWorkspace;
struct ICursor;
struct IRow;
struct IFeatureCursor;
struct IGeometry;
struct IRowBuffer;

struct IDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{2D04C042-7766-11D0-B77D-00805F7CED21}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    // A new name object that opens the dataset again.
    virtual HRESULT get_FullName(IName** name) = 0;
    virtual HRESULT get_BrowseName(BSTR* name) = 0;
    VELTRAXIS_RESERVED_SLOT(Dataset6)
    virtual HRESULT get_Type(LONG* type) = 0;
    VELTRAXIS_RESERVED_SLOT(Dataset8)
    VELTRAXIS_RESERVED_SLOT(Dataset9)
    virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
    VELTRAXIS_RESERVED_SLOT(Dataset11)
    VELTRAXIS_RESERVED_SLOT(Dataset12)
    VELTRAXIS_RESERVED_SLOT(Dataset13)
    VELTRAXIS_RESERVED_SLOT(Dataset14)
    // Removes the dataset's data; the object is of no use afterwards.
    virtual HRESULT Delete() = 0;
    VELTRAXIS_RESERVED_SLOT(Dataset16)
    virtual HRESULT Rename(BSTR name) = 0;

protected:
    ~IDataset() = default;
};

// A table: its rows are the rows of one layer of a workspace. Field index 0
// is the object-id field; a feature class's shape field follows it; the
// attribute fields come after, in the layer's order.
struct ITable : IUnknown {
    static constexpr IID iid = MakeGuid("{FCB01CB5-9F0B-11D0-BEC7-00805F7C4268}");
    VELTRAXIS_RESERVED_SLOT(Table3)
    virtual HRESULT get_Fields(IFields** fields) = 0;
    // The rows the filter selects (every row without one), in the layer's
    // order. A recycling cursor hands out one row object again and again,
    // refilled at each NextRow; otherwise each row is a new object.
    virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
    virtual HRESULT RowCount(IQueryFilter* filter, LONG* count) = 0;
    // A new row, stored with IRow::Store.
    virtual HRESULT CreateRow(IRow** row) = 0;
    // The row of that object id; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
    // when there is none.
    virtual HRESULT GetRow(LONG oid, IRow** row) = 0;
    virtual HRESULT get_OIDFieldName(BSTR* name) = 0;
    virtual HRESULT get_HasOID(VARIANT_BOOL* hasOID) = 0;
    virtual HRESULT FindField(BSTR name, LONG* index) = 0;
    // A cursor that adds the row buffers it is handed to the table; with
    // buffering, the rows may reach the table only at its Flush.
    virtual HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;
    // A row buffer of the table's fields, its values as CreateRow sets
    // them, for an insert cursor.
    virtual HRESULT CreateRowBuffer(IRowBuffer** buffer) = 0;

protected:
    ~ITable() = default;
};

struct IFeatureClass : IUnknown {
    static constexpr IID iid = MakeGuid("{D4803EE6-79F4-11D0-97FC-0080C7F79481}");
    VELTRAXIS_RESERVED_SLOT(FeatureClass3)
    VELTRAXIS_RESERVED_SLOT(FeatureClass4)
    VELTRAXIS_RESERVED_SLOT(FeatureClass5)
    VELTRAXIS_RESERVED_SLOT(FeatureClass6)
    VELTRAXIS_RESERVED_SLOT(FeatureClass7)
    VELTRAXIS_RESERVED_SLOT(FeatureClass8)
    VELTRAXIS_RESERVED_SLOT(FeatureClass9)
    VELTRAXIS_RESERVED_SLOT(FeatureClass10)
    VELTRAXIS_RESERVED_SLOT(FeatureClass11)
    VELTRAXIS_RESERVED_SLOT(FeatureClass12)
    VELTRAXIS_RESERVED_SLOT(FeatureClass13)
    VELTRAXIS_RESERVED_SLOT(FeatureClass14)
    VELTRAXIS_RESERVED_SLOT(FeatureClass15)
    VELTRAXIS_RESERVED_SLOT(FeatureClass16)
    VELTRAXIS_RESERVED_SLOT(FeatureClass17)
    VELTRAXIS_RESERVED_SLOT(FeatureClass18)
    VELTRAXIS_RESERVED_SLOT(FeatureClass19)
    VELTRAXIS_RESERVED_SLOT(FeatureClass20)
    VELTRAXIS_RESERVED_SLOT(FeatureClass21)
    VELTRAXIS_RESERVED_SLOT(FeatureClass22)
    VELTRAXIS_RESERVED_SLOT(FeatureClass23)
    VELTRAXIS_RESERVED_SLOT(FeatureClass24)
    VELTRAXIS_RESERVED_SLOT(FeatureClass25)
    VELTRAXIS_RESERVED_SLOT(FeatureClass26)
    VELTRAXIS_RESERVED_SLOT(FeatureClass27)
    VELTRAXIS_RESERVED_SLOT(FeatureClass28)
    VELTRAXIS_RESERVED_SLOT(FeatureClass29)
    VELTRAXIS_RESERVED_SLOT(FeatureClass30)
    // As ITable::Search, the rows handed out as features.
    virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;
    // kavoGeometryType.
    virtual HRESULT get_ShapeType(LONG* type) = 0;
    virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;
    virtual HRESULT get_HasZ(VARIANT_BOOL* hasZ) = 0;
    virtual HRESULT get_HasM(VARIANT_BOOL* hasM) = 0;

protected:
    ~IFeatureClass() = default;
};

struct ICursor : IUnknown {
    static constexpr IID iid = MakeGuid("{E3EF3BAA-96EF-5CA4-8B30-62EB719523F4}");
    // An insert cursor's: adds a row of the buffer's values (a buffer of the
    // cursor's table; E_INVALIDARG for any other) and gives its object id
    // as VT_I4. A search cursor answers E_NOTIMPL.
    virtual HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) = 0;
    // Writes the rows an insert cursor holds back; S_OK for a search cursor.
    virtual HRESULT Flush() = 0;
    // The next row; S_FALSE and a null row after the last.
    virtual HRESULT NextRow(IRow** row) = 0;
    virtual HRESULT get_Fields(IFields** fields) = 0;
    virtual HRESULT FindField(BSTR name, LONG* index) = 0;

protected:
    ~ICursor() = default;
};

// A row's values, one VARIANT per field of its table (see kavoFieldType);
// a null value is VT_NULL, a field the search's sub-fields left out
// VT_EMPTY.
struct IRowBuffer : IUnknown {
    static constexpr IID iid = MakeGuid("{93684651-1A83-11D1-8802-0000F877762D}");
    virtual HRESULT get_Value(LONG index, VARIANT* value) = 0;
    // Converts the value to the field's type (DISP_E_TYPEMISMATCH or
    // DISP_E_OVERFLOW when it does not convert); E_INVALIDARG for a field
    // that is not editable or an index outside the fields.
    virtual HRESULT put_Value(LONG index, VARIANT value) = 0;
    virtual HRESULT get_Fields(IFields** fields) = 0;

protected:
    ~IRowBuffer() = default;
};

// A row buffer of a feature class, with its shape. Setting the shape puts
// the shape object (held, not copied) into the shape field; null makes the
// shape field null.
struct IFeatureBuffer : IRowBuffer {
    static constexpr IID iid = MakeGuid("{D4803EE9-79F4-11D0-97FC-0080C7F79481}");
    virtual HRESULT get_Shape(IGeometry** shape) = 0;
    virtual HRESULT putref_Shape(IGeometry* shape) = 0;

protected:
    ~IFeatureBuffer() = default;
};

// The second way of an insert cursor to add a row buffer, the one for
// tables with global-id fields: the global ids the buffer holds are kept
// (the cursor's own insert gives each row new ones).
struct ICursorAlternativeInsert : IUnknown {
    static constexpr IID iid = MakeGuid("{1F024175-E497-11D3-A0B1-00C04F6BDF0E}");
    // As ICursor::InsertRow.
    virtual HRESULT InsertRowBuffer(IRowBuffer* buffer, VARIANT* id) = 0;

protected:
    ~ICursorAlternativeInsert() = default;
};

// A row of a table: its buffer's values with an identity in the table.
struct IRow : IRowBuffer {
    static constexpr IID iid = MakeGuid("{AC11D08C-66E0-5431-9720-3315121D52B8}");
    virtual HRESULT get_OID(LONG* oid) = 0;
    virtual HRESULT get_HasOID(VARIANT_BOOL* hasOID) = 0;
    // Writes the row into its table: a new row is added and gets its object
    // id, a row read from the table is updated. A null value in a field that
    // is not nullable gives E_INVALIDARG.
    virtual HRESULT Store() = 0;
    virtual HRESULT get_Table(ITable** table) = 0;

protected:
    ~IRow() = default;
};

// A row of a feature class with its shape.
struct IFeature : IRow {
    static constexpr IID iid = MakeGuid("{F3B70AF9-FD05-5B66-9937-8816E6BC8AE4}");
    // A new shape of the geometry library (a point, multipoint, polyline or
    // polygon with its parts, x and y only, curves replaced by straight
    // segments) in the feature class's spatial reference; an empty shape of
    // the class's kind when the feature has none. E_FAIL when the search left
    // the shape field out.
    virtual HRESULT get_Shape(IGeometry** shape) = 0;

protected:
    ~IFeature() = default;
};

// The cursor of a feature class's search: its rows are features.
struct IFeatureCursor : ICursor {
    static constexpr IID iid = MakeGuid("{73451608-F935-51E0-B8E2-F4E26457F8A1}");
    // The next feature; S_FALSE and a null feature after the last.
    virtual HRESULT NextFeature(IFeature** feature) = 0;

protected:
    ~IFeatureCursor() = default;
};
