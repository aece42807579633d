// The boolean value (a yes/no parameter) and its data type.
#pragma once

#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "server/Unknown.h"
#include "veltraxis/ValueInterfaces.h"

namespace kavo {

inline constexpr CLSID CLSID_GPBoolean = MakeGuid("{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}");
inline constexpr CLSID CLSID_GPBooleanType = MakeGuid("{2C90766B-5023-4672-853C-54D4A658AFFE}");

class GPBoolean final : public Unknown, public GPValue, public IGPVariant, public IGPBoolean {
    KAVO_INTERFACES(GPBoolean, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, IGPBoolean)
    KAVO_CLASS_ID(CLSID_GPBoolean)

    // Stored, copied, compared and written exactly as given; only the text
    // and variant forms read it as a truth value (nonzero is true).
    VARIANT_BOOL value_ = VARIANT_FALSE;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPBoolean, L"GPBoolean"};
    explicit GPBoolean(IUnknown* outer);

    // IGPValue
    HRESULT Empty() override;
    // "true", "false", or an empty text for an empty value.
    HRESULT GetAsText(BSTR* text) override;
    // "true" and "1", "false" and "0" in any case; anything else E_FAIL.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPVariant: VT_BOOL.
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;

    // IGPBoolean
    HRESULT get_Value(VARIANT_BOOL* value) override;
    HRESULT put_Value(VARIANT_BOOL value) override;

    // Stream form (version 1): the base's part, then the 16-bit value.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPBoolean", the value as the boolean "Value".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPBoolean() override = default;
};

class GPBooleanType final : public Unknown, public GPDataType, public IGPBooleanType, public IGPVariantType {
    KAVO_INTERFACES(GPBooleanType, IGPDataType, IClone, IGPBooleanType, IGPVariantType)
    KAVO_CLASS_ID(CLSID_GPBooleanType)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPBooleanType, L"GPBooleanType"};
    explicit GPBooleanType(IUnknown* outer);

    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPBooleanType() override = default;
};

} // namespace kavo
