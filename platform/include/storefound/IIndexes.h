// Indexes of tables: an index names the fields it spans; a table lists its
// indexes, adds and deletes them.
//
// Slots (0-2 are IUnknown's):
//
// | interface     | slot | operation                                   |
// |---------------|------|---------------------------------------------|
// | IIndex        | 3-5  | get_Name, get_Fields, get_IsUnique          |
// | IIndexEdit    | 3-5  | put_Name, putref_Fields, put_IsUnique       |
// | IIndexes      | 3-4  | get_IndexCount, get_Index (index)           |
// | ITableIndexes | 3-5  | get_Indexes, AddIndex, DeleteIndex          |
#pragma once

#include "com/com_ptr.h"
#include "com/unknown.h"
#include "storefound/IField.h"

#include <cstddef>

// A new index: no name, no fields, not unique.
inline constexpr CLSID CLSID_Index = MakeGuid("{826E2701-4DA6-11D1-8824-0000F877762D}");

// The status of adding an index equal to one the table has.
inline constexpr HRESULT STOREFOUND_E_INDEX_EXISTS = MakeHresult(0x80040752u);

struct IIndex : IUnknown {
    static constexpr IID iid = MakeGuid("{2063FD01-4CE0-11D1-89DB-006097AFF44E}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    // The fields spanned, in order (none: an empty collection).
    virtual HRESULT get_Fields(IFields** fields) = 0;
    virtual HRESULT get_IsUnique(VARIANT_BOOL* unique) = 0;

protected:
    ~IIndex() = default;
};

struct IIndexEdit : IUnknown {
    static constexpr IID iid = MakeGuid("{2063FD02-4CE0-11D1-89DB-006097AFF44E}");
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT putref_Fields(IFields* fields) = 0;
    virtual HRESULT put_IsUnique(VARIANT_BOOL unique) = 0;

protected:
    ~IIndexEdit() = default;
};

struct IIndexes : IUnknown {
    static constexpr IID iid = MakeGuid("{305FE0F9-14F4-572F-B689-05BB5AFA5E95}");
    virtual HRESULT get_IndexCount(LONG* count) = 0;
    // E_INVALIDARG outside 0 .. count - 1.
    virtual HRESULT get_Index(LONG index, IIndex** item) = 0;

protected:
    ~IIndexes() = default;
};

// A table's indexes. Only the spatial index of a shape field is kept by the
// tables of this core: a GeoPackage's feature class lists it when it has
// one (named as its R-tree table) and drops and builds it; adding one while
// it stands answers STOREFOUND_E_INDEX_EXISTS, deleting one that is not
// there ERROR_FILE_NOT_FOUND. Other kinds list the spatial index GDAL
// reports for them and refuse changes with E_NOTIMPL. E_INVALIDARG for an
// index that spans anything but the shape field alone.
struct ITableIndexes : IUnknown {
    static constexpr IID iid = MakeGuid("{A8C5282F-03B0-5F0B-89F8-4DA7B605D305}");
    virtual HRESULT get_Indexes(IIndexes** indexes) = 0;
    virtual HRESULT AddIndex(IIndex* index) = 0;
    virtual HRESULT DeleteIndex(IIndex* index) = 0;

protected:
    ~ITableIndexes() = default;
};

namespace storefound {

// A new index list holding the indexes, in order.
HRESULT NewIndexList(const ComPtr<IIndex>* indexes, std::size_t count, IIndexes** list);
// A new index of the name over the fields.
HRESULT NewIndex(const wchar_t* name, IFields* fields, IIndex** index);

} // namespace storefound
