// The geoprocessing core library's data table face: a grid of cells by
// (record, field), records of any width, and a metadata VARIANT that the
// table keeps for its owner. Records and fields count from 0.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

struct IArray;
struct IGPValue;

struct IGPDataTable : IUnknown {
    static constexpr IID iid = MakeGuid("{31FA8F30-A35F-4BC6-B1F6-7A5A72964AC7}");
    // The widest record's field count.
    virtual HRESULT get_ColumnCount(LONG* count) = 0;
    virtual HRESULT get_RecordCount(LONG* count) = 0;
    // A cell; null past the record's fields or past the records.
    virtual HRESULT GetValue(LONG record, LONG field, IGPValue** value) = 0;
    // Sets a cell, adding the records and fields up to it.
    virtual HRESULT SetValue(LONG record, LONG field, IGPValue* value) = 0;
    // The record's cells as an IArray.
    virtual HRESULT GetRow(LONG record, IArray** row) = 0;
    virtual HRESULT get_Metadata(VARIANT* metadata) = 0;
    virtual HRESULT put_Metadata(VARIANT metadata) = 0;

protected:
    ~IGPDataTable() = default;
};
