// The query filter: which rows a search gives (a where clause) and which of
// their fields it fills (the sub-fields).
//
// Slots: IQueryFilter 3-6 reserved; 7 put_WhereClause; 8 get_WhereClause;
// 9 get_SubFields; 10 put_SubFields; 11 AddField.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

// Persists itself (stream, XML type "QueryFilter") and clones.
inline constexpr CLSID CLSID_QueryFilter = MakeGuid("{FDFEBD95-ED75-11D0-9A95-080009EC734B}");

struct IQueryFilter : IUnknown {
    static constexpr IID iid = MakeGuid("{FDFEBD93-ED75-11D0-9A95-080009EC734B}");
    VELTRAXIS_RESERVED_SLOT(QueryFilter3)
    VELTRAXIS_RESERVED_SLOT(QueryFilter4)
    VELTRAXIS_RESERVED_SLOT(QueryFilter5)
    VELTRAXIS_RESERVED_SLOT(QueryFilter6)
    // An attribute expression over the table's fields; empty selects every
    // row. A clause whose parentheses do not balance outside its literals,
    // or whose literal is not closed, is refused with E_INVALIDARG.
    virtual HRESULT put_WhereClause(BSTR clause) = 0;
    virtual HRESULT get_WhereClause(BSTR* clause) = 0;
    // A comma-separated list of field names, or "*" (the start value) for
    // every field. A name that is no plain identifier gives E_INVALIDARG.
    virtual HRESULT get_SubFields(BSTR* subFields) = 0;
    virtual HRESULT put_SubFields(BSTR subFields) = 0;
    // Adds one name to the sub-fields; a list of "*" becomes that name.
    virtual HRESULT AddField(BSTR name) = 0;

protected:
    ~IQueryFilter() = default;
};
