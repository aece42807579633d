// The platform's converter between enumeration values (dataset, geometry,
// feature, field and workspace types) and their names, through which the
// type domains write their lists as XML.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

inline constexpr CLSID CLSID_EnumNameConverter = MakeGuid("{48F71B4D-72CE-42AA-A45C-5C180F6E78E8}");

// Each pair names a value and reads a name back (without regard to case).
// A name is the enumeration's name followed by the value's word, as in
// "kavoFieldTypeDouble" or "kavoDatasetTypeFeatureClass". A value without a
// name gives E_INVALIDARG and no text; a name that names no value gives 0 and
// E_INVALIDARG. E_POINTER for a null out.
struct IEnumNameConverter : IUnknown {
    static constexpr IID iid = MakeGuid("{BD65B611-AA51-462F-A11A-B0BA223D9E9C}");
    virtual HRESULT DatasetTypeFromName(BSTR name, LONG* value) = 0;
    virtual HRESULT DatasetTypeName(LONG value, BSTR* name) = 0;
    virtual HRESULT GeometryTypeFromName(BSTR name, LONG* value) = 0;
    virtual HRESULT GeometryTypeName(LONG value, BSTR* name) = 0;
    virtual HRESULT FeatureTypeFromName(BSTR name, LONG* value) = 0;
    virtual HRESULT FeatureTypeName(LONG value, BSTR* name) = 0;
    VELTRAXIS_RESERVED_SLOT(Slot9)
    VELTRAXIS_RESERVED_SLOT(Slot10)
    virtual HRESULT FieldTypeFromName(BSTR name, LONG* value) = 0;
    virtual HRESULT FieldTypeName(LONG value, BSTR* name) = 0;
    virtual HRESULT WorkspaceTypeFromName(BSTR name, LONG* value) = 0;
    virtual HRESULT WorkspaceTypeName(LONG value, BSTR* name) = 0;

protected:
    ~IEnumNameConverter() = default;
};
