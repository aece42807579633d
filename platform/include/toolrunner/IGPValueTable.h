// The geoprocessing core library's value-table faces: a value made of
// records of one value per column, and the data type that names its
// columns. Rows and columns count from 0.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPDataType;
struct IGPValue;
struct IUID;

struct IGPValueTable : IUnknown {
    static constexpr IID iid = MakeGuid("{270E32AD-B10D-4DE0-8664-688062BA1846}");
    // The columns, one data type each.
    virtual HRESULT get_DataTypeCount(LONG* count) = 0;
    virtual HRESULT get_DataType(LONG index, IGPDataType** type) = 0;
    virtual HRESULT AddDataType(IGPDataType* type) = 0;
    virtual HRESULT RemoveDataType(LONG index) = 0;
    // The records.
    virtual HRESULT get_RecordCount(LONG* count) = 0;
    virtual HRESULT GetValue(LONG row, LONG column, IGPValue** value) = 0;
    virtual HRESULT SetValue(LONG row, LONG column, IGPValue* value) = 0;
    // A record is an IArray of values, one per column in column order.
    virtual HRESULT AddRecord(IArray* record) = 0;
    virtual HRESULT InsertRecord(LONG index, IArray* record) = 0;
    virtual HRESULT ReplaceRecord(LONG index, IArray* record) = 0;
    virtual HRESULT RemoveRecord(LONG index) = 0;
    virtual HRESULT GetRecord(LONG index, IArray** record) = 0;
    // Removes the first record that holds the value itself.
    virtual HRESULT RemoveValue(IGPValue* value) = 0;

protected:
    ~IGPValueTable() = default;
};

struct IGPValueTableType : IUnknown {
    static constexpr IID iid = MakeGuid("{2FA954BA-3399-4C5F-9202-9EE91C54B764}");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_DataType(LONG index, IGPDataType** type) = 0;
    // The column's width in a dialog.
    virtual HRESULT get_Width(LONG index, LONG* width) = 0;
    virtual HRESULT get_DisplayName(LONG index, BSTR* name) = 0;
    // Adds a column: its data type, display name, width and the class of the
    // control that edits it (null for none).
    virtual HRESULT AddDataType(IGPDataType* type, BSTR displayName, LONG width, IUID* control) = 0;
    virtual HRESULT RemoveDataType(LONG index) = 0;
    virtual HRESULT get_ControlCLSID(LONG index, IUID** control) = 0;
    virtual HRESULT put_ReadOnly(LONG index, VARIANT_BOOL readOnly) = 0;
    virtual HRESULT get_ReadOnly(LONG index, VARIANT_BOOL* readOnly) = 0;

protected:
    ~IGPValueTableType() = default;
};
