// The field domain's interfaces: the allowed field types, the key and
// excluded field names, the fields offered for a dataset.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPValue;

inline constexpr CLSID CLSID_GPFieldDomain = MakeGuid("{D7FFAFF1-5990-4828-8263-AA93C1C0BD6A}");
inline constexpr CLSID CLSID_GPFieldChoiceList = MakeGuid("{3E103003-9A7A-4CEF-9E86-2F76FC3E58FA}");

// Field types are kavoFieldType codes. Indexes outside 0 to count - 1 give
// E_INVALIDARG; null outs E_POINTER.
struct IGPFieldDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{638026F2-F9C4-4A39-A6C6-6932A0D51FE3}");
    virtual HRESULT get_FieldTypeCount(LONG* count) = 0;
    virtual HRESULT get_FieldType(LONG index, LONG* type) = 0;
    // Adds the type unless it is held.
    virtual HRESULT AddType(LONG type) = 0;
    // Removes the first equal type, if any.
    virtual HRESULT RemoveType(LONG type) = 0;
    // The fields the domain offers for the dataset behind the value: the key
    // names as new fields first, then the dataset's fields it accepts; no
    // array when there are none.
    virtual HRESULT GetValidFields(IGPValue* value, IArray** fields) = 0;
    // Stored, persisted and compared only.
    virtual HRESULT SetFilterIndex(VARIANT_BOOL filterIndex, VARIANT_BOOL filterIndexType) = 0;
    virtual HRESULT get_FilterIndex(VARIANT_BOOL* filterIndex) = 0;
    virtual HRESULT get_FilterIndexType(VARIANT_BOOL* filterIndexType) = 0;
    // Names always accepted; appended as given.
    virtual HRESULT get_KeyFieldCount(LONG* count) = 0;
    virtual HRESULT get_KeyField(LONG index, BSTR* name) = 0;
    virtual HRESULT AddKeyField(BSTR name) = 0;
    virtual HRESULT RemoveKeyField(LONG index) = 0;
    // Names always rejected; appended as given.
    virtual HRESULT get_ExcludeFieldCount(LONG* count) = 0;
    virtual HRESULT get_ExcludeField(LONG index, BSTR* name) = 0;
    virtual HRESULT AddExcludeField(BSTR name) = 0;
    virtual HRESULT RemoveExcludeField(LONG index) = 0;

protected:
    ~IGPFieldDomain() = default;
};

struct IGPFieldDomain2 : IUnknown {
    static constexpr IID iid = MakeGuid("{B94013BD-8E40-4DCF-AC8B-29807F15D3BF}");
    // Whether a value's fields are listed as the raster-aware listing gives
    // them.
    virtual HRESULT get_UseRasterFields(VARIANT_BOOL* useRasterFields) = 0;
    virtual HRESULT put_UseRasterFields(VARIANT_BOOL useRasterFields) = 0;

protected:
    ~IGPFieldDomain2() = default;
};
