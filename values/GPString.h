// The string value and its data type. GPString is also what older
// documents receive in place of values they cannot hold, GPStringType what
// stands in for newer data types.
#pragma once

#include "values/DataType.h"
#include "values/ScalarValue.h"

namespace kavo {

inline constexpr CLSID CLSID_GPString = MakeGuid("{6A348533-B667-4A05-ABB0-0024110D17F0}");
inline constexpr CLSID CLSID_GPStringType = MakeGuid("{33292DAC-A6C4-40E3-89FA-F20FC4EC6EB9}");

// A text kind, its text stored as given. Stream form version 1: the base's
// part, then the text; XML form: type "GPString", the text as "Value".
// Texts compare without regard to case.
struct GPStringTraits : ScalarTraits {
    using Stored = String;
    using Kind = IGPString;
    using Argument = BSTR;
    static constexpr auto getValue = &IGPString::get_Value;
    static constexpr auto putValue = &IGPString::put_Value;
    static constexpr VARTYPE variantType = VT_BSTR;
    static constexpr ClassIdentity identity{.clsid = &CLSID_GPString, .name = L"GPString",
                                            .dataTypeClass = &CLSID_GPStringType};

    static HRESULT PrintText(const String& value, std::wstring& text);
    static HRESULT ReadText(BSTR text, IGPMessage* message, String& value);
    static bool Same(BSTR a, BSTR b) { return SameText(a, b); }
};
class GPString final : public ScalarValue<GPStringTraits> {
    KAVO_INTERFACES(GPString, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                    IGPVariant, IGPString)

public:
    using ScalarValue::ScalarValue;

    // The stored text, copied once into the new string.
    HRESULT GetAsText(BSTR* text) override;
    // The stored text where it is kept: what GetAsText hands out.
    std::wstring_view Text() const noexcept { return value_.view(); }

private:
    ~GPString() override = default;
};

inline constexpr DataTypeKind kGPStringTypeKind{
    {&CLSID_GPStringType, L"GPStringType", nullptr, nullptr, 4690},
    &GPString::Identity, 4690, 4689, 4691,
    MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}"), IGPStringType::iid, IGPString::iid};
using GPStringType = DataType<kGPStringTypeKind, IGPStringType, IGPVariantType>;

} // namespace kavo
