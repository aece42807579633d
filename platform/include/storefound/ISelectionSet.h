// A selection of rows of one table or feature class: a search over the
// selected rows alone, their count and their table.
#pragma once

#include "com/unknown.h"

struct ICursor;
struct IFIDSet;
struct IQueryFilter;
struct ITable;

struct ISelectionSet : IUnknown {
    static constexpr IID iid = MakeGuid("{F7AD47D1-D55E-11D1-8882-0000F877762D}");
    // The selected rows the filter selects (all of them without one); a
    // feature class's cursor also answers IFeatureCursor.
    virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
    // The number of selected rows.
    virtual HRESULT get_Count(LONG* count) = 0;
    // The table the rows belong to.
    virtual HRESULT get_Target(ITable** table) = 0;

protected:
    ~ISelectionSet() = default;
};

namespace storefound {

// The selection of the rows of the table whose object identifiers the set
// holds (read at once) and that the where clause admits (empty: every
// row). E_POINTER for a null out (set to null first), table or set;
// E_INVALIDARG for a clause a query filter refuses.
HRESULT NewSelectionSet(ITable* table, IFIDSet* ids, BSTR where, ISelectionSet** selection);

// Adds the object identifier of every row of the selection to the set.
// E_POINTER for a null selection or set.
HRESULT AddSelectionSetToFIDSet(ISelectionSet* selection, IFIDSet* ids);

} // namespace storefound
