// Faces of the geodatabase core's tables that callers know by identifier
// alone: the table joined from others, and two markers of table kinds.
#pragma once

#include "com/unknown.h"

// A table made by joining others: the table its rows come from.
struct IJoinedTable : IUnknown {
    static constexpr IID iid = MakeGuid("{E9075692-7072-11D3-A11E-0000F8775BF9}");
    virtual HRESULT get_SourceTable(IUnknown** table) = 0;

protected:
    ~IJoinedTable() = default;
};

// A table joined in memory from others: the table its rows come from.
struct IJoinedMemoryTable : IUnknown {
    static constexpr IID iid = MakeGuid("{CCE71A6D-6135-46CD-BBED-616A74831B30}");
    virtual HRESULT get_SourceTable(IUnknown** table) = 0;

protected:
    ~IJoinedMemoryTable() = default;
};

// The tables of a join: the one that holds the field of a (qualified)
// name; S_FALSE and none when no table of the join holds it.
struct IJoinedFieldTables : IUnknown {
    static constexpr IID iid = MakeGuid("{D5A1B5BC-9A9F-4A40-BF34-69800D27EBE3}");
    virtual HRESULT TableOfField(BSTR name, IUnknown** table) = 0;

protected:
    ~IJoinedFieldTables() = default;
};

// Marker of the feature classes made from route events; only asked for.
struct IRouteEventSource : IUnknown {
    static constexpr IID iid = MakeGuid("{641755F0-B7DE-11D3-9F7C-00C04F6BDF06}");

protected:
    ~IRouteEventSource() = default;
};

// Marker of a kind of table that a virtual table may not be; only asked
// for.
struct IExcludedVirtualTable : IUnknown {
    static constexpr IID iid = MakeGuid("{8006FF00-6A8B-4476-BDEF-0765C11B53EB}");

protected:
    ~IExcludedVirtualTable() = default;
};
