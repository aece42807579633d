// The string value and its data type. GPString is also what older
// documents receive in place of values they cannot hold, GPStringType what
// stands in for newer data types.
#pragma once

#include "values/DataType.h"
#include "values/ScalarValue.h"
#include "values/ValueKinds.h"

namespace kavo {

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
    static constexpr ClassIdentity identity = kGPStringIdentity;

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

using GPStringType = DataType<kGPStringTypeKind, IGPStringType, IGPVariantType>;

} // namespace kavo
