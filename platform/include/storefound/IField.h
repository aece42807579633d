// Fields and field collections of the geodatabase core.
//
// Slots (0-2 are IUnknown's):
//
// | interface    | slot | operation                                   |
// |--------------|------|---------------------------------------------|
// | IField       | 3    | get_Name                                    |
// |              | 4    | get_AliasName                               |
// |              | 5    | get_Type (kavoFieldType)                    |
// |              | 6    | get_GeometryDef                             |
// |              | 7-14 | reserved                                    |
// |              | 15   | get_Required                                |
// |              | 16-24| length, precision, scale, nullable,         |
// |              |      | editable, default, domain, raster definition|
// | IFieldEdit   | 3-14 | the setters, in the order of IField's gets  |
// |              | 15   | putref_GeometryDef                          |
// | IGeometryDef | 3-6  | get_GeometryType, get_HasZ, get_HasM,       |
// |              |      | get_SpatialReference                        |
// | IGeometryDef-| 3-6  | the setters, in the same order              |
// | Edit         |      |                                             |
// | IFields      | 3    | get_FieldCount                              |
// |              | 4    | get_Field (index)                           |
// |              | 5    | FindField (name, out index or -1)           |
// | IFieldsEdit  | 3-6  | AddField, putref_Field, DeleteField,        |
// |              |      | DeleteAllFields                             |
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "com/InterfaceMacros.h"

struct ISpatialReference;

// What a shape field holds: the kind of its shapes (kavoGeometryType),
// whether they carry Z and M, and their spatial reference (none: unknown).
// A new definition is of no kind, without Z, M or spatial reference.
inline constexpr CLSID CLSID_GeometryDef = MakeGuid("{F729E734-B44D-5AF1-A0CC-FC05B9A67436}");

struct IGeometryDef : IUnknown {
    static constexpr IID iid = MakeGuid("{FC07961C-2A57-55DB-BD86-BBC880669C9E}");
    virtual HRESULT get_GeometryType(LONG* type) = 0;
    virtual HRESULT get_HasZ(VARIANT_BOOL* hasZ) = 0;
    virtual HRESULT get_HasM(VARIANT_BOOL* hasM) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;
    // The spatial index grids of a new feature class: at most three, each
    // with its size (0 lets the data access layer choose).
    virtual HRESULT get_GridCount(LONG* count) = 0;
    virtual HRESULT get_GridSize(LONG index, double* size) = 0;

protected:
    ~IGeometryDef() = default;
};

struct IGeometryDefEdit : IUnknown {
    static constexpr IID iid = MakeGuid("{439A0D51-3915-11D1-9CA7-0000F8780619}");
    virtual HRESULT put_GeometryType(LONG type) = 0;
    virtual HRESULT put_HasZ(VARIANT_BOOL hasZ) = 0;
    virtual HRESULT put_HasM(VARIANT_BOOL hasM) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0;
    // E_INVALIDARG for a count outside 0..3, an index outside the count or a
    // size that is negative or not finite.
    virtual HRESULT put_GridCount(LONG count) = 0;
    virtual HRESULT put_GridSize(LONG index, double size) = 0;

protected:
    ~IGeometryDefEdit() = default;
};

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
    // A shape field's definition; null for other fields.
    virtual HRESULT get_GeometryDef(IGeometryDef** geometryDef) = 0;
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
    // The field keeps a copy of the definition; null takes it away.
    virtual HRESULT putref_GeometryDef(IGeometryDef* geometryDef) = 0;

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
