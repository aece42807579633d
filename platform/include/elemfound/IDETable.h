// The table data element: a data element whose dataset is a table. Only
// the operations that callers in this tree use are named; the others keep
// their places.
//
// Slots (0-2 are IUnknown's):
//
// | interface | slot | operation                             |
// |-----------|------|---------------------------------------|
// | IDETable  | 3-8  | reserved (object-id field, ...)       |
// |           | 9    | get_Fields (the table's field list)   |
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

struct IFields;

struct IDETable : IUnknown {
    static constexpr IID iid = MakeGuid("{D7FCBB04-8E59-4FFB-9EE5-EC670AA892E0}");
    VELTRAXIS_RESERVED_SLOT(Table3)
    VELTRAXIS_RESERVED_SLOT(Table4)
    VELTRAXIS_RESERVED_SLOT(Table5)
    VELTRAXIS_RESERVED_SLOT(Table6)
    VELTRAXIS_RESERVED_SLOT(Table7)
    VELTRAXIS_RESERVED_SLOT(Table8)
    // The table's fields; none when the element does not know them.
    virtual HRESULT get_Fields(IFields** fields) = 0;

protected:
    ~IDETable() = default;
};
