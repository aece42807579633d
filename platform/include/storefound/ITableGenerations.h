// What tells a table's holders that what they learnt of it may be out of
// date: a serial number no other table of the process has, and two
// generations, of its fields and of its rows. The tables GDAL opens answer
// it; a holder of another table learns nothing from it and reads again.
//
// Slots (0-2 are IUnknown's): 3 get_TableSerial, 4 get_SchemaGeneration,
// 5 get_RowGeneration.
#pragma once

#include "com/unknown.h"

struct ITableGenerations : IUnknown {
    static constexpr IID iid = MakeGuid("{8257E45B-8A88-5A2A-8E5E-42A5C1D92A0F}");
    virtual HRESULT get_TableSerial(ULONGLONG* serial) = 0;
    // Changes whenever the table's fields, or one of them, change.
    virtual HRESULT get_SchemaGeneration(ULONG* generation) = 0;
    // Changes whenever rows are written, added or deleted through the
    // table or another table of its dataset, and when the table is renamed.
    virtual HRESULT get_RowGeneration(ULONG* generation) = 0;

protected:
    ~ITableGenerations() = default;
};
