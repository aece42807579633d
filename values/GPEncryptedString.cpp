/*
 * Keeps a string in enciphered form and deciphers it for callers in get_Value. put_Value enciphers
 * what it is given, while the EncryptedValue pair goes straight to the base class's stored text,
 * and printing shows a mask. Save picks the stream version by the document's version and, for
 * version 1, has OlderForm encipher the text again before the first write. The data type creates
 * values from clear text and offers a string type to documents that are too old.
 */
#include "values/GPEncryptedString.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/Encrypt.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "toolrunner/CipherStrings.h"
#include "values/ValueFrame.h"

namespace kavo {
namespace {

// The mask has five characters whatever the text, so the printed form does not give away its
// length.
constexpr wchar_t kMask[] = L"*****";
// The older form's option: the text is enciphered as a string.
constexpr LONG kEncryptStringStyle = 1;

// The stored text in the older enciphered form: deciphered and enciphered
// again by the foundation's Encrypt object. Every step is checked.
HRESULT OlderForm(const String& stored, String& older)
{
    Encrypt cipher;
    BString text(stored.view());
    Variant enciphered;
    RETURN_IF_FAILED(cipher.FromString(text.get(), enciphered.put()));
    BString clear;
    // The status is held in hr and not returned at once, because the clear text has to be wiped
    // first.
    HRESULT hr = cipher.DecryptString(enciphered.get(), clear.put());
    if (SUCCEEDED(hr))
        hr = cipher.EncryptString(clear.get(), enciphered.put(), kEncryptStringStyle);
    // The wipe runs before hr is tested, so it also happens when enciphering again has failed.
    OxWipeText(clear.get());
    RETURN_IF_FAILED(hr);
    BString again;
    RETURN_IF_FAILED(cipher.ToString(enciphered.get(), again.put()));
    older = String(again.view());
    return S_OK;
}

} // namespace

HRESULT GPEncryptedStringTraits::PrintText(const String& value, std::wstring& text)
{
    text = value.empty() ? L"" : kMask;
    return S_OK;
}

HRESULT GPEncryptedStringTraits::ReadText(BSTR, IGPMessage*, String&) { return S_FALSE; }

HRESULT GPEncryptedString::SetAsText(BSTR, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    return S_FALSE;
}

HRESULT GPEncryptedString::get_Value(BSTR* clear)
{
    CLEAR_OUT_OR_RETURN(clear);
    return GeoprocessingUtil::DecryptString(value_.view(), clear);
}

HRESULT GPEncryptedString::put_Value(BSTR clear)
{
    // The value is marked changed only once enciphering has succeeded.
    RETURN_IF_FAILED(GeoprocessingUtil::EncryptString(BstrView(clear), value_));
    SetModified();
    return S_OK;
}

HRESULT GPEncryptedString::get_EncryptedValue(BSTR* enciphered) { return ScalarValue::get_Value(enciphered); }

HRESULT GPEncryptedString::put_EncryptedValue(BSTR enciphered) { return ScalarValue::put_Value(enciphered); }

HRESULT GPEncryptedString::get_Resolved(VARIANT_BOOL* resolved)
{
    RETURN_IF_NULL_OUT(resolved);
    *resolved = VARIANT_TRUE;
    return S_OK;
}

// The value always counts as resolved, so a caller's setting is accepted and ignored.
HRESULT GPEncryptedString::put_Resolved(VARIANT_BOOL) { return S_OK; }

HRESULT GPEncryptedString::ResolveValue(IGPVariableManager*, IGPValue** resolved)
{
    CLEAR_OUT_OR_RETURN(resolved);
    ComPtr<IClone> copy;
    // The resolved form is a copy, so a caller can change it without touching this value. If
    // cloning fails the output stays null and the status is still S_OK, so callers have to test
    // the pointer.
    if (SUCCEEDED(Clone(copy.put())) && copy)
        *resolved = QueryAs<IGPValue>(copy.get()).detach();
    return S_OK;
}

HRESULT GPEncryptedString::GetVariableNames(IStringArray** names)
{
    // There are no variables to name; a null array with S_OK is the whole answer.
    CLEAR_OUT_OR_RETURN(names);
    return S_OK;
}

HRESULT GPEncryptedString::get_Variables(IArray** variables)
{
    CLEAR_OUT_OR_RETURN(variables);
    return S_OK;
}

HRESULT GPEncryptedString::putref_Variables(IArray*) { return S_OK; }

// The variables play no part, so this prints the same mask as the plain form.
HRESULT GPEncryptedString::GetAsText(IGPVariableManager*, BSTR* text) { return GetAsText(text); }

HRESULT GPEncryptedString::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kGPEncryptedStringSaveVersions);
    if (version == -1)
        return S_OK; // no form at this document version: nothing written, still changed
    // The older form is made before anything is written; an empty text has
    // no enciphered form to carry over.
    String older;
    const bool carried = version == 1 && !value_.empty();
    if (carried)
        RETURN_FAIL_IF_FAILED(Boundary([&] { return OlderForm(value_, older); }));
    const String& stored = carried ? older : value_;
    // The version goes first because a reader needs it to know which enciphered form follows the
    // base's part.
    RETURN_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_FAIL_IF_FAILED(stored.Write(stream));
    return SaveComplete(clearDirty);
}

HRESULT GPEncryptedStringType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    ComPtr<IGPEncryptedString> created;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(descriptor_.valueClass, created)) || !created);
    auto made = QueryAs<IGPValue>(created.get());
    RETURN_HR_IF_NULL(E_FAIL, made);
    // An empty text skips enciphering and gives a value that is still unset, which prints as an
    // empty text and not as the mask.
    if (SysStringLen(text) > 0)
        RETURN_IF_FAILED(created->put_Value(text));
    *value = made.detach();
    return S_OK;
}

HRESULT GPEncryptedStringType::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(GPEncryptedStringTraits::supportedFrom, version, supported);
}

HRESULT GPEncryptedStringType::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithStringType(replacement);
}

} // namespace kavo
