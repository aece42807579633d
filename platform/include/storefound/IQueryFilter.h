// The query filter: which rows a search gives (a where clause) and which of
// their fields it fills (the sub-fields).
//
// Slots: IQueryFilter 3-6 reserved; 7 put_WhereClause; 8 get_WhereClause;
// 9 get_SubFields; 10 put_SubFields; 11 AddField.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IFIDSet;
struct IGeometry;
struct ISpatialReference;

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

// The query filter's spatial part: a search gives only the rows whose shape
// meets the envelope of the geometry (none: no spatial limit), with their
// shapes moved into the output spatial reference given for the shape field
// (none: the class's own). Neither travels in the filter's persisted forms;
// a copy holds the same objects.
struct ISpatialFilter : IUnknown {
    static constexpr IID iid = MakeGuid("{A53E3D4D-BCB5-5C72-A879-6864688E02A5}");
    virtual HRESULT putref_Geometry(IGeometry* geometry) = 0;
    virtual HRESULT get_Geometry(IGeometry** geometry) = 0;
    virtual HRESULT putref_OutputSpatialReference(BSTR fieldName, ISpatialReference* spatialReference) = 0;
    virtual HRESULT get_OutputSpatialReference(BSTR fieldName, ISpatialReference** spatialReference) = 0;

protected:
    ~ISpatialFilter() = default;
};

// The query filter's identifier part: a search gives only the rows whose
// object identifiers the set holds (an empty set: none); a null set lifts
// the restriction. The filter keeps the identifiers the set held when it
// was given, not the set; they do not travel in the persisted forms, and a
// copy holds the same identifiers.
struct IFIDQueryFilter : IUnknown {
    static constexpr IID iid = MakeGuid("{4430BBBE-47B7-11D4-9F52-00C04F79927C}");
    // A new set of the identifiers, or null and S_FALSE without a restriction.
    virtual HRESULT get_FIDSet(IFIDSet** ids) = 0;
    virtual HRESULT putref_FIDSet(IFIDSet* ids) = 0;

protected:
    ~IFIDQueryFilter() = default;
};
