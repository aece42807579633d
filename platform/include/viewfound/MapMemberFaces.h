// Faces of the mapping core's map members that callers know by identifier
// alone and use through their first operation only.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct ITable;

// A map member that stands on a dataset: the dataset object behind it.
struct IMapMemberDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{E156D7E5-22AF-11D3-9F99-00C04F6BC78E}");
    virtual HRESULT get_Dataset(IUnknown** dataset) = 0;

protected:
    ~IMapMemberDataset() = default;
};

// A standalone table of a map: its table.
struct IStandaloneTable : IUnknown {
    static constexpr IID iid = MakeGuid("{005084AA-5C1D-4B53-9C69-64450F6E3865}");
    virtual HRESULT get_Table(ITable** table) = 0;
    // The two steps that make a holder without a table open it, in this
    // order; a holder that always has its table has nothing to do.
    virtual HRESULT PrepareTable() { return S_OK; }
    virtual HRESULT ConnectTable() { return S_OK; }
    VELTRAXIS_RESERVED_SLOTS(StandaloneTable, 6, 7, 8, 9, 10, 11, 12, 13, 14)
    // The kind of the data source (13th operation); a holder that tells
    // none answers E_NOTIMPL and 0.
    virtual HRESULT get_SourceKind(LONG* kind)
    {
        if (kind)
            *kind = 0;
        return E_NOTIMPL;
    }

protected:
    ~IStandaloneTable() = default;
};

// A map member that holds an object of its own: a feature layer's feature
// class (null when it has none), a table member's table.
struct ICIMFeatureLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{E31254D4-23BC-4053-B6E6-60198607DB91}");
    virtual HRESULT get_FeatureClass(IUnknown** object) = 0;

protected:
    ~ICIMFeatureLayer() = default;
};

// A map member's definition query: the where clause its rows are read
// with (empty: every row).
struct IMemberQueryDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{6D89A793-0DB6-42D7-AE08-298C81B84001}");
    virtual HRESULT get_WhereClause(BSTR* clause) = 0;

protected:
    ~IMemberQueryDefinition() = default;
};
