// The coverage data model's elements: a coverage (a container whose
// children, through IDataElement, are its feature classes), its feature
// classes with their type and topology codes, INFO tables and their items.
// No library on this machine reads coverages, so only tests make these
// objects; the interfaces carry what the domains ask of them.
#pragma once

#include "com/unknown.h"

struct IArray;

// The coverage data type, whose display name names coverage filters.
inline constexpr CLSID CLSID_DECoverageType = MakeGuid("{80172DB6-5715-4157-B253-6150EA74203E}");

struct IDECoverage : IUnknown {
    static constexpr IID iid = MakeGuid("{BDE67D8B-BF5E-45EC-A3FD-09AC77EFE850}");

protected:
    ~IDECoverage() = default;
};

// A coverage's feature class; it also answers IDEInfoTable for its
// attribute table.
struct IDECoverageFeatureClass : IUnknown {
    static constexpr IID iid = MakeGuid("{25EA15B1-7425-452B-8FB6-CA3F8D088129}");
    // The kind of the feature class (InfoNameConverter names the codes).
    virtual HRESULT get_FeatureClassType(LONG* type) = 0;
    // The state of its topology.
    virtual HRESULT get_Topology(LONG* topology) = 0;

protected:
    ~IDECoverageFeatureClass() = default;
};

struct IDEInfoTable : IUnknown {
    static constexpr IID iid = MakeGuid("{DC3B7FDB-CE0F-4AEE-945C-0755F89109E4}");
    // The table's items in their order, as an array of objects.
    virtual HRESULT get_Items(IArray** items) = 0;

protected:
    ~IDEInfoTable() = default;
};

// An item (a field) of an INFO table.
struct IDEInfoItem : IUnknown {
    static constexpr IID iid = MakeGuid("{C95B22E0-A3C3-11D5-931C-0080C71A3226}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    // The item's type (InfoNameConverter names the codes).
    virtual HRESULT get_ItemType(LONG* type) = 0;
    virtual HRESULT get_Indexed(VARIANT_BOOL* indexed) = 0;
    virtual HRESULT get_Redefined(VARIANT_BOOL* redefined) = 0;
    virtual HRESULT get_Pseudo(VARIANT_BOOL* pseudo) = 0;

protected:
    ~IDEInfoItem() = default;
};
