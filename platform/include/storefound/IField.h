// Fields and field collections of the geodatabase core.
//
// Slots (0-2 are IUnknown's):
//
// | interface    | slot | operation                                   |
// |--------------|------|---------------------------------------------|
// | IField       | 3    | get_Name                                    |
// |              | 4    | get_AliasName                               |
// |              | 5    | get_Type (kavoFieldType)                    |
// |              | 6-14 | reserved                                    |
// |              | 15   | get_Required                                |
// |              | 16-24| length, precision, scale, nullable,         |
// |              |      | editable, default, domain, raster definition|
// | IFieldEdit   | 3-14 | the setters, in the order of IField's gets  |
// | IFields      | 3    | get_FieldCount                              |
// |              | 4    | get_Field (index)                           |
// |              | 5    | FindField (name, out index or -1)           |
// | IFieldsEdit  | 3-6  | AddField, putref_Field, DeleteField,        |
// |              |      | DeleteAllFields                             |
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "com/InterfaceMacros.h"

// A field: name, alias, type, length (texts), precision and scale
// (numbers), nullable, required and editable flags, default value, domain
// and raster definition. A new field is a nullable, editable Integer field
// without a name.
inline constexpr CLSID CLSID_Field = MakeGuid("{F94F7534-9FDF-11D0-BEC7-00805F7C4268}");
// An ordered collection of fields.
inline constexpr CLSID CLSID_Fields = MakeGuid("{F94F7535-9FDF-11D0-BEC7-00805F7C4268}");

struct IField : IUnknown {
    static constexpr IID iid = MakeGuid("{FCB01CB3-9F0B-11D0-BEC7-00805F7C4268}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_AliasName(BSTR* alias) = 0;
    virtual HRESULT get_Type(LONG* type) = 0;
    VELTRAXIS_RESERVED_SLOT(Field6)
    VELTRAXIS_RESERVED_SLOT(Field7)
    VELTRAXIS_RESERVED_SLOT(Field8)
    VELTRAXIS_RESERVED_SLOT(Field9)
    VELTRAXIS_RESERVED_SLOT(Field10)
    VELTRAXIS_RESERVED_SLOT(Field11)
    VELTRAXIS_RESERVED_SLOT(Field12)
    VELTRAXIS_RESERVED_SLOT(Field13)
    VELTRAXIS_RESERVED_SLOT(Field14)
    virtual HRESULT get_Required(VARIANT_BOOL* required) = 0;
    virtual HRESULT get_Length(LONG* length) = 0;
    virtual HRESULT get_Precision(LONG* precision) = 0;
    virtual HRESULT get_Scale(LONG* scale) = 0;
    virtual HRESULT get_IsNullable(VARIANT_BOOL* nullable) = 0;
    virtual HRESULT get_Editable(VARIANT_BOOL* editable) = 0;
    // VT_EMPTY when the field has none.
    virtual HRESULT get_DefaultValue(VARIANT* value) = 0;
    // Null when the field has none.
    virtual HRESULT get_Domain(IUnknown** domain) = 0;
    virtual HRESULT get_RasterDef(IUnknown** rasterDef) = 0;

protected:
    ~IField() = default;
};

struct IFieldEdit : IUnknown {
    static constexpr IID iid = MakeGuid("{300AA631-B207-11D0-BECA-00805F7C4268}");
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT put_AliasName(BSTR alias) = 0;
    // E_INVALIDARG for a code outside the field types.
    virtual HRESULT put_Type(LONG type) = 0;
    virtual HRESULT put_Required(VARIANT_BOOL required) = 0;
    // E_INVALIDARG for a negative length, precision or scale.
    virtual HRESULT put_Length(LONG length) = 0;
    virtual HRESULT put_Precision(LONG precision) = 0;
    virtual HRESULT put_Scale(LONG scale) = 0;
    virtual HRESULT put_IsNullable(VARIANT_BOOL nullable) = 0;
    virtual HRESULT put_Editable(VARIANT_BOOL editable) = 0;
    // VT_EMPTY removes the default.
    virtual HRESULT put_DefaultValue(VARIANT value) = 0;
    virtual HRESULT putref_Domain(IUnknown* domain) = 0;
    virtual HRESULT putref_RasterDef(IUnknown* rasterDef) = 0;

protected:
    ~IFieldEdit() = default;
};

struct IFields : IUnknown {
    static constexpr IID iid = MakeGuid("{6B2072E3-23F7-11D1-89D8-006097AFF44E}");
    virtual HRESULT get_FieldCount(LONG* count) = 0;
    // E_INVALIDARG for an index outside 0 .. count-1.
    virtual HRESULT get_Field(LONG index, IField** field) = 0;
    // The index of the first field of that name, compared without regard to
    // case; -1 (and S_OK) when there is none.
    virtual HRESULT FindField(BSTR name, LONG* index) = 0;

protected:
    ~IFields() = default;
};

// The collection holds its fields by reference.
struct IFieldsEdit : IUnknown {
    static constexpr IID iid = MakeGuid("{6B2072E4-23F7-11D1-89D8-006097AFF44E}");
    virtual HRESULT AddField(IField* field) = 0;
    // Puts field in place of the field at index.
    virtual HRESULT putref_Field(LONG index, IField* field) = 0;
    // Removes that very field object; S_FALSE when the collection lacks it.
    virtual HRESULT DeleteField(IField* field) = 0;
    virtual HRESULT DeleteAllFields() = 0;

protected:
    ~IFieldsEdit() = default;
};
