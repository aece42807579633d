// The hidden string: text that dialogs and text forms show masked. Its
// stream and XML forms hold the text itself (they are the stored forms of
// a display mask, not a secret store), and older documents receive it as a
// plain GPString.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPDataType.h"
#include "server/Unknown.h"
#include "values/TextValue.h"
#include "veltraxis/ValueInterfaces.h"

namespace kavo {

inline constexpr CLSID CLSID_GPStringHidden = MakeGuid("{94CFEB8F-482E-4896-B3FC-5A727ED5DF74}");
inline constexpr CLSID CLSID_GPStringHiddenType = MakeGuid("{714A5D46-D45A-4745-B9AF-C9112D3C68A3}");

class GPStringHidden final : public Unknown,
                             public TextValue,
                             public IGPVariant,
                             public IGPString,
                             public IGPStringHidden,
                             public IDocumentVersionSupport {
    KAVO_INTERFACES(GPStringHidden, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, IGPString, IGPStringHidden, IDocumentVersionSupport)
    KAVO_CLASS_ID(CLSID_GPStringHidden)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPStringHidden, L"GPStringHidden"};
    explicit GPStringHidden(IUnknown* outer);

    // IGPValue. Emptiness and the stream and XML forms are TextValue's; its
    // text is the real text, with real line breaks.
    // "*****" for a text with a character, else an empty text.
    HRESULT GetAsText(BSTR* text) override;
    // Hands out no message object (the pointer is left as the caller set it).
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPVariant: VT_BSTR with the real text.
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;

    // IGPString and IGPStringHidden: the text with its line breaks escaped
    // as backslash and n, and back.
    HRESULT get_Value(BSTR* value) override;
    HRESULT put_Value(BSTR value) override;

    // IDocumentVersionSupport: from version 370 on; before, a GPString with
    // the real text.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    // IClone: escaped texts compared without regard to case.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPStringHidden() override = default;
};

class GPStringHiddenType final : public Unknown,
                                 public GPDataType,
                                 public IGPStringHiddenType,
                                 public IGPVariantType {
    KAVO_INTERFACES(GPStringHiddenType, IGPDataType, IClone, IGPStringHiddenType, IGPVariantType)
    KAVO_CLASS_ID(CLSID_GPStringHiddenType)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPStringHiddenType, L"GPStringHiddenType"};
    explicit GPStringHiddenType(IUnknown* outer);

    // Sets the text through IGPStringHidden, so escaped line breaks become
    // line feeds.
    HRESULT CreateValue(BSTR text, IGPValue** value) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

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
