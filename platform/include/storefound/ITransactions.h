// Bulk writing into tables of the geodatabase core: a transaction over the
// dataset that holds a table, and the load mode of a feature class.
//
// Slots (0-2 are IUnknown's):
//
// | interface           | slot | operation                                 |
// |---------------------|------|-------------------------------------------|
// | ITransactionsObject | 3    | StartTransaction                          |
// |                     | 4    | CommitTransaction                         |
// |                     | 5    | AbortTransaction                          |
// |                     | 6    | get_InTransaction                         |
// | IFeatureClassLoad   | 3    | put_LoadOnlyMode                          |
// |                     | 4    | get_LoadOnlyMode                          |
#pragma once

#include "com/unknown.h"

struct ITable;

// One transaction of the dataset behind a table. A dataset that keeps no
// transactions (a folder of shapefiles) starts none: S_FALSE, and commit
// and abort have nothing to do.
struct ITransactionsObject : IUnknown {
    static constexpr IID iid = MakeGuid("{4B1659D6-A552-573C-93E1-46382345D418}");
    // E_FAIL while one is open, or when the dataset refuses one.
    virtual HRESULT StartTransaction() = 0;
    // Both answer S_FALSE when no transaction is open.
    virtual HRESULT CommitTransaction() = 0;
    virtual HRESULT AbortTransaction() = 0;
    virtual HRESULT get_InTransaction(VARIANT_BOOL* open) = 0;

protected:
    ~ITransactionsObject() = default;
};

// A feature class's load mode: while it is on, rows are added without
// keeping the spatial index up to date; switching it off brings the index
// up to date (a GeoPackage builds its spatial index then).
struct IFeatureClassLoad : IUnknown {
    static constexpr IID iid = MakeGuid("{C3BFF943-E069-11D1-AA82-00C04FA37585}");
    virtual HRESULT put_LoadOnlyMode(VARIANT_BOOL on) = 0;
    virtual HRESULT get_LoadOnlyMode(VARIANT_BOOL* on) = 0;

protected:
    ~IFeatureClassLoad() = default;
};

namespace storefound {

// A new transaction object of the table's dataset (E_INVALIDARG for a
// table of another core); no transaction is open yet.
HRESULT CreateTransactionObject(ITable* table, ITransactionsObject** transaction);

} // namespace storefound
