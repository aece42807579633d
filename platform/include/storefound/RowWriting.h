// Rows written and deleted through their table, and rows made with a given
// object id.
//
// Every table of the geodatabase core answers ITableWrite. A GeoPackage
// table also answers IDatasetModeFlag (storefound/EditProbes.h) with true
// and ITableObjectIDRows: its new rows may take the object id a caller
// gives them. A row answers IRowDelete.
#pragma once

#include "com/unknown.h"

struct IRow;

struct ITableWrite : IUnknown {
    static constexpr IID iid = MakeGuid("{D4C2BE91-C50C-11D1-8876-0000F877762D}");
    // As the row's own Store, for a row of this table (E_INVALIDARG for
    // another's).
    virtual HRESULT WriteRow(IRow* row) = 0;
    // Deletes the row from the table; ERROR_FILE_NOT_FOUND as an HRESULT
    // when the table holds no row of its object id.
    virtual HRESULT DeleteRow(IRow* row) = 0;

protected:
    ~ITableWrite() = default;
};

struct ITableObjectIDRows : IUnknown {
    static constexpr IID iid = MakeGuid("{AB22306B-8A2F-11D2-AAE3-00C04FA37585}");
    // A new row, as CreateRow makes it, that takes the object id when it is
    // stored (STOREFOUND_E_ALREADY_EXISTS then when the id is taken);
    // E_INVALIDARG for an id below 1.
    virtual HRESULT CreateRowWithObjectID(LONG oid, IRow** row) = 0;

protected:
    ~ITableObjectIDRows() = default;
};

struct IRowDelete : IUnknown {
    static constexpr IID iid = MakeGuid("{8B79FE61-5199-5E11-AB3C-9ECDDCC0C7F4}");
    // Deletes a row read from its table; E_UNEXPECTED for a row never
    // stored.
    virtual HRESULT Delete() = 0;

protected:
    ~IRowDelete() = default;
};
