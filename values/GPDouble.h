// The floating-point number value (a 64-bit double) and its data type.
#pragma once

#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "server/Unknown.h"
#include "veltraxis/ValueInterfaces.h"

namespace kavo {

inline constexpr CLSID CLSID_GPDouble = MakeGuid("{374C4574-5D6E-4D77-9A67-5489C6BBE932}");
inline constexpr CLSID CLSID_GPDoubleType = MakeGuid("{2F418EF4-0FB4-40DB-9780-B5EE3926143E}");

// Message numbers of the text reader.
inline constexpr LONG kMessageNotANumber = 828;

class GPDouble final : public Unknown, public GPValue, public IGPVariant, public IGPDouble {
    KAVO_INTERFACES(GPDouble, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, IGPDouble)
    KAVO_CLASS_ID(CLSID_GPDouble)

    double value_ = 0.0;

public:
    explicit GPDouble(IUnknown* outer);

    // IGPValue
    HRESULT Empty() override;
    // The locale's variant text when it reads back exactly, else the
    // shortest exact text; an empty text for an empty value.
    HRESULT GetAsText(BSTR* text) override;
    // Either decimal separator is read; a text that is no number keeps the
    // value and records message 828.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPVariant: VT_R8.
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;

    // IGPDouble
    HRESULT get_Value(double* value) override;
    HRESULT put_Value(double value) override;

    // Stream form (version 1; 0 is read too): the base's part, then the
    // value in 8 bytes.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPDouble", the value as the double "Value".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: two NaNs are equal, and so are 0.0 and -0.0.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPDouble() override = default;
};

class GPDoubleType final : public Unknown, public GPDataType, public IGPVariantType, public IGPDoubleType {
    KAVO_INTERFACES(GPDoubleType, IGPDataType, IClone, IGPVariantType, IGPDoubleType)
    KAVO_CLASS_ID(CLSID_GPDoubleType)

public:
    explicit GPDoubleType(IUnknown* outer);

    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPDoubleType() override = default;
};

} // namespace kavo
