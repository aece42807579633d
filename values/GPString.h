// The string value and its data type. GPString is also what older
// documents receive in place of values they cannot hold, GPStringType what
// stands in for newer data types.
#pragma once

#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/String.h"
#include "server/Unknown.h"
#include "veltraxis/ValueInterfaces.h"

namespace kavo {

inline constexpr CLSID CLSID_GPString = MakeGuid("{6A348533-B667-4A05-ABB0-0024110D17F0}");
inline constexpr CLSID CLSID_GPStringType = MakeGuid("{33292DAC-A6C4-40E3-89FA-F20FC4EC6EB9}");

// The text that the string kinds store for a VARIANT: a date as the user's
// locale writes it (see the .cpp), anything else converted to a string
// under the user's default locale. E_FAIL when it cannot be had.
HRESULT StringFromVariant(const VARIANT& value, String& text);

class GPString final : public Unknown, public GPValue, public IGPVariant, public IGPString {
    KAVO_INTERFACES(GPString, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, IGPString)
    KAVO_CLASS_ID(CLSID_GPString)

    String text_; // empty at first

public:
    explicit GPString(IUnknown* outer);

    // IGPValue
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPVariant
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;

    // IGPString
    HRESULT get_Value(BSTR* value) override;
    HRESULT put_Value(BSTR value) override;

    // Stream form (version 1): the base's part, then the text.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPString", the text as "Value".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: texts compared without regard to case.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPString() override = default;
};

class GPStringType final : public Unknown, public GPDataType, public IGPStringType, public IGPVariantType {
    KAVO_INTERFACES(GPStringType, IGPDataType, IClone, IGPStringType, IGPVariantType)
    KAVO_CLASS_ID(CLSID_GPStringType)

public:
    explicit GPStringType(IUnknown* outer);

    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPStringType() override = default;
};

} // namespace kavo
