// Doubles of the geodatabase library's field and field collection for the
// field domain's tests: a field answers IField, IFieldEdit, IGPValue (its
// text its name) and IClone; a collection holds its fields in order. Both
// are installed for their class identifiers by ScopedFieldClasses.
#pragma once

#include "com/bstr.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"
#include "server/Unknown.h"
#include "storefound/IField.h"
#include "support/ScopedClass.h"

#include <vector>

namespace kavo::testing {

// A method that the field domain's tests do not need answers E_NOTIMPL and leaves its out
// parameter alone, so a domain that begins to call one meets a failure and not an invented value.
// The members are public, so a test can set them directly or through IFieldEdit.
class FieldDouble final : public Unknown, public IField, public IFieldEdit, public IGPValue, public IClone {
    KAVO_INTERFACES(FieldDouble, IField, IFieldEdit, IGPValue, IClone)

public:
    explicit FieldDouble(IUnknown* outer) : Unknown(outer) {}

    String name_;
    String alias_;
    LONG type_ = 1;

    // IField
    HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
    HRESULT get_AliasName(BSTR* alias) override { return alias_.CopyTo(alias); }
    HRESULT get_Type(LONG* type) override
    {
        *type = type_;
        return S_OK;
    }
    HRESULT get_Required(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Length(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Precision(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Scale(LONG*) override { return E_NOTIMPL; }
    HRESULT get_IsNullable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Editable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_DefaultValue(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_Domain(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_RasterDef(IUnknown**) override { return E_NOTIMPL; }

    // IFieldEdit
    HRESULT put_Name(BSTR name) override
    {
        name_ = String::FromBSTR(name);
        return S_OK;
    }
    HRESULT put_AliasName(BSTR alias) override
    {
        alias_ = String::FromBSTR(alias);
        return S_OK;
    }
    HRESULT put_Type(LONG type) override
    {
        type_ = type;
        return S_OK;
    }
    HRESULT put_Required(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT put_Length(LONG) override { return E_NOTIMPL; }
    HRESULT put_Precision(LONG) override { return E_NOTIMPL; }
    HRESULT put_Scale(LONG) override { return E_NOTIMPL; }
    HRESULT put_IsNullable(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT put_Editable(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT put_DefaultValue(VARIANT) override { return E_NOTIMPL; }
    HRESULT putref_Domain(IUnknown*) override { return E_NOTIMPL; }
    HRESULT putref_RasterDef(IUnknown*) override { return E_NOTIMPL; }

    // IGPValue: the text is the name.
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    // Reports a value even when the name is an empty text.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return E_NOTIMPL; }
    HRESULT GetAsText(BSTR* text) override { return name_.CopyTo(text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

    // IClone: equal to a field of the same name and type.
    HRESULT Clone(IClone**) override { return E_NOTIMPL; }
    HRESULT Assign(IClone*) override { return E_NOTIMPL; }
    // Compares through IField, so any object with that interface can be the other side. The alias
    // plays no part: two fields of the same name and type but different aliases are equal, while
    // the same name with types 1 and 4 is not.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        // An object without IField leaves this null. The chain below tests it first, so nothing is
        // called on null and the answer is false with S_OK.
        auto field = QueryAs<IField>(other);
        BString name;
        LONG type = -1;
        *equal = field && SUCCEEDED(field->get_Name(name.put())) && SUCCEEDED(field->get_Type(&type)) &&
                         name_ == name.view() && type == type_
                     ? VARIANT_TRUE
                     : VARIANT_FALSE;
        return S_OK;
    }
    // The object has several interface bases, each with its own IUnknown, so the cast has to name
    // one of them for the conversion to be unambiguous.
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        *identical = IsSameObject(other, static_cast<IClone*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    // Private, so a field cannot live on the stack or be deleted directly. Its reference count
    // ends its life.
    ~FieldDouble() override = default;
};

class FieldsDouble final : public Unknown, public IFields, public IFieldsEdit {
    KAVO_INTERFACES(FieldsDouble, IFields, IFieldsEdit)

public:
    explicit FieldsDouble(IUnknown* outer) : Unknown(outer) {}

    HRESULT get_FieldCount(LONG* count) override
    {
        *count = static_cast<LONG>(fields_.size());
        return S_OK;
    }
    HRESULT get_Field(LONG index, IField** field) override
    {
        // The negative test has to come before the conversion to an unsigned index, where -1 would
        // become a huge number. With two fields, 0 and 1 are valid.
        if (index < 0 || index >= static_cast<LONG>(fields_.size()))
            return E_INVALIDARG;
        return fields_[static_cast<std::size_t>(index)].copy_to(field);
    }
    HRESULT FindField(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT AddField(IField* field) override
    {
        // Keeps the very object it is given, so a later change to the field is visible through the
        // collection. Neither null nor a repeated field is turned away.
        fields_.emplace_back(field);
        return S_OK;
    }
    HRESULT putref_Field(LONG, IField*) override { return E_NOTIMPL; }
    HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
    HRESULT DeleteAllFields() override { return E_NOTIMPL; }

private:
    ~FieldsDouble() override = default;
    // The order of adding is the index that get_Field takes.
    std::vector<ComPtr<IField>> fields_;
};

// Has to be constructed before the code under test creates a field or a collection, and has to
// stay in scope while it does.
class ScopedFieldClasses {
public:
    ScopedClass field_{CLSID_Field, ScopedClass::Plain<FieldDouble>()};
    ScopedClass fields_{CLSID_Fields, ScopedClass::Plain<FieldsDouble>()};
};

} // namespace kavo::testing
