// The whole-number value (a 64-bit signed integer with a 32-bit view) and
// its data type.
#pragma once

#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "server/Unknown.h"
#include "veltraxis/ValueInterfaces.h"

namespace kavo {

inline constexpr CLSID CLSID_GPLong = MakeGuid("{30ED7F47-12D9-4C9B-BE8B-7A0AE386E574}");
inline constexpr CLSID CLSID_GPLongType = MakeGuid("{B680A910-7C41-4F40-A6E7-14B921265D86}");

// Message numbers of the text reader.
inline constexpr LONG kMessageNotAWholeNumber = 834;

class GPLong final : public Unknown, public GPValue, public IGPVariant, public IGPLong {
    KAVO_INTERFACES(GPLong, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, IGPLong)
    KAVO_CLASS_ID(CLSID_GPLong)

    LONGLONG value_ = 0;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPLong, L"GPLong"};
    explicit GPLong(IUnknown* outer);

    // IGPValue
    HRESULT Empty() override;
    // The variant text of the integer; an empty text for an empty value.
    HRESULT GetAsText(BSTR* text) override;
    // The locale's variant conversion of the text to a 64-bit integer; a
    // text it cannot convert keeps the value and records message 834.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPVariant: VT_I4 when the value fits in 32 bits, else VT_I8.
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;

    // IGPLong
    HRESULT get_Value(LONG* value) override;
    HRESULT put_Value(LONG value) override;
    HRESULT get_Int64Value(LONGLONG* value) override;
    HRESULT put_Int64Value(LONGLONG value) override;

    // Stream form: the version chosen by the document version (1: the
    // value in 4 bytes, 2: in 8 bytes; 0 is read as 8 bytes), the base's
    // part, then the value. A value that the chosen form cannot hold fails
    // the save before anything is written.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPLong"; "Value" as a double when the value fits in 32
    // bits, else "Value64" as a VT_I8 variant.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPLong() override = default;
};

class GPLongType final : public Unknown, public GPDataType, public IGPLongType, public IGPVariantType {
    KAVO_INTERFACES(GPLongType, IGPDataType, IClone, IGPLongType, IGPVariantType)
    KAVO_CLASS_ID(CLSID_GPLongType)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPLongType, L"GPLongType"};
    explicit GPLongType(IUnknown* outer);

    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPLongType() override = default;
};

} // namespace kavo
