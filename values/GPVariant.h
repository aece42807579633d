// The variant value: one VARIANT of any type, offered through every scalar
// value interface at once, and its data type, which stands for the
// boolean, string, date, double and long kinds too. GPVariable, the model
// variable, lives here as well: all its behaviour is the platform's
// variable base.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "toolrunner/GPVariableBase.h"
#include "values/DataType.h"
#include "values/ValueKinds.h"
#include "values/VariantValue.h"

namespace kavo {

// A new value holds VT_I2 0 and is empty by the base's flag. The typed
// getters convert a copy of the VARIANT (ChangeVariantType; E_FAIL, the
// out-argument untouched, when it cannot be); the setters store a VARIANT
// of their own type (IGPBoolean a VT_I2) and make the value non-empty;
// IGPVariant and IGPDate store any VARIANT unconverted. Text is stored as
// a VT_BSTR, never parsed. Stream form version 1: the base's part, then
// the VARIANT; XML form: type "GPVariant", the VARIANT as "Value".
class GPVariant final : public VariantValue,
                        public IGPBoolean,
                        public IGPString,
                        public IGPDouble,
                        public IGPLong,
                        public IDocumentVersionSupport {
    KAVO_INTERFACES(GPVariant, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                    IGPVariant, IGPBoolean, IGPString, IGPDate, IGPDouble, IGPLong, IDocumentVersionSupport)
    KAVO_IDENTITY(kGPVariantIdentity)

public:
    explicit GPVariant(IUnknown* outer) noexcept
        : VariantValue(outer, Identity, Variant::FromI2(0))
    {
    }

    // IGPValue: the text is IGPString's; SetAsText stores the text as it
    // stands and records no message.
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPVariant and IGPDate
    using VariantValue::get_Value;
    HRESULT put_Value(VARIANT value) override;
    // IGPBoolean
    HRESULT get_Value(VARIANT_BOOL* value) override;
    HRESULT put_Value(VARIANT_BOOL value) override;
    // IGPString: an empty value gives an empty text; an empty text empties
    // the value.
    HRESULT get_Value(BSTR* value) override;
    HRESULT put_Value(BSTR value) override;
    // IGPDouble
    HRESULT get_Value(double* value) override;
    HRESULT put_Value(double value) override;
    // IGPLong
    HRESULT get_Value(LONG* value) override;
    HRESULT put_Value(LONG value) override;
    HRESULT get_Int64Value(LONGLONG* value) override;
    HRESULT put_Int64Value(LONGLONG value) override;

    // IXMLSerialize. Deserialize needs a readable "Value" (E_FAIL without).
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the other variant's VARIANT, unconverted.
    HRESULT Assign(IClone* source) override { return AssignThrough<IGPVariant>(source); }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override { return IsEqualThrough<IGPVariant>(other, equal); }

    // IDocumentVersionSupport: from version 2; older documents receive a
    // GPString with the value's text.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPVariant() override = default;

    // A copy of the VARIANT converted to vt.
    HRESULT Converted(VARTYPE vt, Variant& converted) const;
    // A typed getter: the field of the VARIANT converted to vt.
    template <class T>
    HRESULT ConvertedField(VARTYPE vt, T VARIANT::*field, T* value) const;
};

// Valid for the boolean, string, date, long and variant kinds.
class GPVariantType final : public DataType<kGPVariantTypeKind, IGPVariantType, IGPBooleanType, IGPStringType,
                                            IGPDateType, IGPDoubleType, IGPLongType>,
                            public IDocumentVersionSupport {
    KAVO_INTERFACES(GPVariantType, IGPDataType, IClone, IGPVariantType, IGPBooleanType, IGPStringType,
                    IGPDateType, IGPDoubleType, IGPLongType, IDocumentVersionSupport)

public:
    using DataType::DataType;

    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

    // From version 2; older documents receive a GPStringType.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPVariantType() override = default;
};

// A model variable: name, value, data type and derived flag, all the
// variable base's.
class GPVariable final : public Unknown, public GPVariableBase {
    KAVO_INTERFACES(GPVariable, IGPVariable, IXMLSerialize, IPersistStream, AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(&CLSID_GPVariable, L"GPVariable")

public:
    explicit GPVariable(IUnknown* outer) noexcept : Unknown(outer), GPVariableBase(CLSID_GPVariable, L"GPVariable") {}

private:
    ~GPVariable() override = default;
};

} // namespace kavo
