// The hidden string: text that dialogs and text forms show masked. Its
// stream and XML forms hold the text itself (they are the stored forms of
// a display mask, not a secret store), and older documents receive it as a
// plain GPString.
#pragma once

#include "values/DataType.h"
#include "values/ScalarValue.h"
#include "values/ValueKinds.h"

namespace kavo {

// A text kind. Its stored text is the real text, with real line breaks;
// IGPString and IGPStringHidden hand it out with its line breaks escaped as
// backslash and n, and take it back so. Stream and XML forms are the
// string's (type "GPString"); escaped texts compare without regard to case.
struct GPStringHiddenTraits : ScalarTraits {
    using Stored = String;
    using Kind = IGPStringHidden;
    using Argument = BSTR;
    static constexpr auto getValue = &IGPStringHidden::get_Value;
    static constexpr auto putValue = &IGPStringHidden::put_Value;
    static constexpr VARTYPE variantType = VT_BSTR;
    static constexpr ClassIdentity identity = kGPStringHiddenIdentity;
    // Written as the plain string type.
    static constexpr const wchar_t* xmlType = L"GPString";
    static constexpr kavoTerrixVersion supportedFrom = 370;

    // "*****" for a text with a character, else an empty text.
    static HRESULT PrintText(const String& value, std::wstring& text);
    // The escaped text, as put_Value takes it (SetAsText is the class's own:
    // it hands out no message).
    static HRESULT ReadText(BSTR text, IGPMessage* message, String& value);
    static bool Same(BSTR a, BSTR b) { return SameText(a, b); }
};

class GPStringHidden final : public ScalarValue<GPStringHiddenTraits>, public IGPString {
    KAVO_INTERFACES(GPStringHidden, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, IGPString, IGPStringHidden, IDocumentVersionSupport)

public:
    using ScalarValue::ScalarValue;
    using ScalarValue::get_Value;
    using ScalarValue::put_Value;

    // Hands out no message object (the pointer is left as the caller set it).
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPString and IGPStringHidden: the escaped text.
    HRESULT get_Value(BSTR* value) override;
    HRESULT put_Value(BSTR value) override;

    // Before version 370, a GPString with the real text.
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPStringHidden() override = default;
};

class GPStringHiddenType final : public DataType<kGPStringHiddenTypeKind, IGPStringHiddenType, IGPVariantType> {
    KAVO_INTERFACES(GPStringHiddenType, IGPDataType, IClone, IGPStringHiddenType, IGPVariantType)

public:
    using DataType::DataType;

    // Sets the text through IGPStringHidden, so escaped line breaks become
    // line feeds.
    HRESULT CreateValue(BSTR text, IGPValue** value) override;

private:
    ~GPStringHiddenType() override = default;
};

// The escaped form of a text: line breaks (LF, CR LF, a lone CR) as
// backslash and n, a carriage return at the end dropped; a text without a
// line feed unchanged. UnescapeLineBreaks turns every backslash and n into
// a line feed.
std::wstring EscapeLineBreaks(std::wstring_view text);
std::wstring UnescapeLineBreaks(std::wstring_view text);

} // namespace kavo
