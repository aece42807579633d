// The enciphered string value and its data type: a secret kept only in
// enciphered form (the platform's keyed cipher), shown masked, persisted
// enciphered.
#pragma once

#include "toolrunner/IGPValueExpression.h"
#include "values/DataType.h"
#include "values/ScalarValue.h"
#include "values/ValueKinds.h"
#include "veltraxis/IGPEncryptedString.h"

namespace kavo {

// The stream version by document version (OxStreamGetSaveVersion): none
// before the fifth, the older enciphered form at the fifth, the stored
// text from the sixth on.
inline constexpr SaveVersionEntry kGPEncryptedStringSaveVersions[] = {-1, -1, -1, -1, 1, 2};

// A text kind whose stored text is the enciphered one; the whole value
// travels as that text (IClone copies and compares it, without regard to
// case). Stream form version 2 (0 and 1 are read too): the base's part,
// then the text; XML form: type "GPEncryptedString", the text as "Value".
struct GPEncryptedStringTraits : ScalarTraits {
    using Stored = String;
    using Kind = IGPEncryptedString;
    using Argument = BSTR;
    static constexpr auto getValue = &IGPEncryptedString::get_EncryptedValue;
    static constexpr auto putValue = &IGPEncryptedString::put_EncryptedValue;
    static constexpr VARTYPE variantType = VT_BSTR;
    static constexpr ClassIdentity identity = kGPEncryptedStringIdentity;
    static constexpr SHORT streamVersion = 2;
    static constexpr kavoTerrixVersion supportedFrom = 4;

    // "*****" for a set value, else an empty text.
    static HRESULT PrintText(const String& value, std::wstring& text);
    // Never reached: the class reads no text.
    static HRESULT ReadText(BSTR text, IGPMessage* message, String& value);
    static bool Same(BSTR a, BSTR b) { return SameText(a, b); }
};

class GPEncryptedString final : public ScalarValue<GPEncryptedStringTraits>, public IGPValueExpression {
    KAVO_INTERFACES(GPEncryptedString, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPEncryptedString, IGPValueExpression, IDocumentVersionSupport)

public:
    using ScalarValue::ScalarValue;
    using ScalarValue::GetAsText;

    // Reads no text: S_FALSE, nothing changed, no message handed out.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPEncryptedString: get_Value deciphers, put_Value enciphers (a
    // failure's status, the value unchanged); the EncryptedValue pair hands
    // the stored text on as it stands.
    HRESULT get_Value(BSTR* clear) override;
    HRESULT put_Value(BSTR clear) override;
    HRESULT get_EncryptedValue(BSTR* enciphered) override;
    HRESULT put_EncryptedValue(BSTR enciphered) override;

    // IGPValueExpression: the value is its own resolved form.
    HRESULT get_Resolved(VARIANT_BOOL* resolved) override;
    HRESULT put_Resolved(VARIANT_BOOL resolved) override;
    HRESULT ResolveValue(IGPVariableManager* variables, IGPValue** resolved) override;
    HRESULT GetVariableNames(IStringArray** names) override;
    HRESULT get_Variables(IArray** variables) override;
    HRESULT putref_Variables(IArray* variables) override;
    HRESULT GetAsText(IGPVariableManager* variables, BSTR* text) override;

    // The stream version from the save table; for version 1 the text is
    // enciphered again in the older form first, and any failure of that
    // writes nothing (E_FAIL).
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

private:
    ~GPEncryptedString() override = default;
};

class GPEncryptedStringType final : public DataType<kGPEncryptedStringTypeKind, IGPEncryptedStringType>,
                                    public IDocumentVersionSupport {
    KAVO_INTERFACES(GPEncryptedStringType, IGPDataType, IClone, IGPEncryptedStringType, IDocumentVersionSupport)

public:
    using DataType::DataType;

    // Every text of at least one character is taken as clear text and
    // enciphered; a caller holding an enciphered text uses
    // put_EncryptedValue. A failure to encipher hands out no value.
    HRESULT CreateValue(BSTR text, IGPValue** value) override;

    // From version 4; older documents receive a GPStringType.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPEncryptedStringType() override = default;
};

} // namespace kavo
