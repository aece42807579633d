/*
 * Implements the small COM method bodies that the value and data type classes share, as free
 * functions that keep no state between calls. Most follow one pattern: check or clear the out
 * parameter, do the work in a local object, and hand over the result only once the steps before it
 * have succeeded. The text replacements all end in NewString, which creates a GPString and fills
 * it when there is text. The text reader errors go through the message's IGPMessageCode interface,
 * and the stream and XML helpers write or read the first parts of a persisted value.
 */
#include "values/ValueFrame.h"

#include "com/errors.h"
#include "com/locale.h"
#include "com/variant_convert.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "values/GPString.h"
#include "veltraxis/ValueInterfaces.h"

#include <limits>

namespace kavo {
namespace {

// A new GPString holding the text (none: no value); null and the failing
// step's status when none can be made.
HRESULT NewString(const BString* text, IUnknown** replacement)
{
    // Cleared before anything can fail, so a later early return leaves the caller with null and
    // not a stale pointer.
    CLEAR_OUT_OR_RETURN(replacement);
    ComPtr<IGPString> created;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPString, created));
    // A null pointer and an empty text differ: null skips put_Value and leaves the new string as
    // created, while an empty BString is still written.
    if (text)
        RETURN_IF_FAILED(created->put_Value(text->get()));
    return QueryTo<IUnknown>(created, replacement);
}

} // namespace

// Compares object identity, not content: two separate values with equal contents are not
// identical. The null test comes first, so IsSameObject is not reached without an other.
HRESULT IsIdenticalObject(IUnknown* self, IClone* other, VARIANT_BOOL* identical)
{
    RETURN_IF_NULL_OUT(identical);
    *identical = other && IsSameObject(self, other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The threshold itself counts as supported: with threshold 3, version 3 gives VARIANT_TRUE and
// version 2 gives VARIANT_FALSE.
HRESULT SupportedFromVersion(kavoTerrixVersion threshold, kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    RETURN_IF_NULL_OUT(supported);
    *supported = version >= threshold ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT SupportedFromVersionZero(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(0, version, supported);
}

// Tests for inequality and not for a range, so a negative version such as -1 is supported here,
// whereas SupportedFromVersionZero refuses it.
HRESULT SupportedExceptVersionZero(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    RETURN_IF_NULL_OUT(supported);
    *supported = version != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ReplaceWithText(IGPValue* value, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    RETURN_HR_IF_NULL(E_POINTER, value);
    BString text;
    RETURN_IF_FAILED(value->GetAsText(text.put()));
    // The address of a local is never null, so the value is written even when the text form is
    // empty.
    return NewString(&text, replacement);
}

HRESULT ReplaceWithStoredText(std::wstring_view text, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    return Boundary([&] {
        // NewString needs a BString, and a view need not be null-terminated, so the text is copied
        // by its length first.
        BString copy(text);
        return NewString(&copy, replacement);
    });
}

HRESULT ReplaceWithStringType(IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    ComPtr<IUnknown> created;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPStringType, created));
    *replacement = created.detach();
    return S_OK;
}

HRESULT ReplaceWithEmptyString(IUnknown** replacement) { return NewString(nullptr, replacement); }

HRESULT ReplaceWithNothing(IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    return S_OK;
}

// Does not touch the out parameter, unlike the other replacement bodies, so the caller cannot rely
// on it having been cleared.
HRESULT ReplacementNotImplemented(IUnknown**) { return E_NOTIMPL; }

HRESULT NewTextMessage(IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPMessage> created;
    // Any creation failure is reported as E_FAIL and its own status is dropped; a success that
    // yields no object counts as a failure too.
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, created)) || !created);
    *message = created.detach();
    return S_OK;
}

HRESULT SetMessageError(IGPMessage* message, LONG code)
{
    auto numbered = QueryAs<IGPMessageCode>(message);
    RETURN_HR_IF_NULL(E_NOINTERFACE, numbered);
    return numbered->SetCode(GPMessageTypeError, code);
}

// Repeats the conversion only to learn why the text was refused. As VT_I8, 9223372036854775808 is
// one above the maximum and overflows, so message 854 is recorded; "abc" fails differently and
// gets notANumber.
HRESULT SetNumberTextError(IGPMessage* message, BSTR text, VARTYPE vt, LONG notANumber)
{
    const Variant source = Variant::FromBSTR(text);
    Variant converted;
    if (VariantChangeTypeEx(converted.put(), &source.get(), LOCALE_USER_DEFAULT, 0, vt) != DISP_E_OVERFLOW)
        return SetMessageError(message, notANumber);
    auto numbered = QueryAs<IGPMessageCode>(message);
    RETURN_HR_IF_NULL(E_NOINTERFACE, numbered);
    // The lowest double is -max(), because numeric_limits<double>::min() is the smallest positive
    // normal number.
    Variant low = vt == VT_R8 ? Variant::FromR8(-std::numeric_limits<double>::max())
                              : Variant::FromI8(std::numeric_limits<LONGLONG>::min());
    Variant high = vt == VT_R8 ? Variant::FromR8(std::numeric_limits<double>::max())
                               : Variant::FromI8(std::numeric_limits<LONGLONG>::max());
    RETURN_IF_FAILED(low.ChangeType(VT_BSTR));
    RETURN_IF_FAILED(high.ChangeType(VT_BSTR));
    // The message receives the limits as strings that low and high still own; both variants have
    // to stay alive until the call returns.
    return numbered->SetCodeWithArguments(GPMessageTypeError, kMessageOutOfRange, low.get().bstrVal,
                                          high.get().bstrVal);
}

HRESULT ConvertVariant(const VARIANT& source, VARTYPE vt, Variant& converted)
{
    // Converting into a local leaves converted unchanged on failure, and lets source refer to the
    // same variant as converted.
    Variant result;
    RETURN_FAIL_IF_FAILED(VariantChangeTypeEx(result.put(), &source, LOCALE_USER_DEFAULT, 0, vt));
    converted = std::move(result);
    return S_OK;
}

HRESULT WriteStreamVersion(IStream* stream, SHORT version)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, version));
    return S_OK;
}

HRESULT ReadStreamVersion(IStream* stream, SHORT newest, SHORT& version)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT read = 0;
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read));
    // With newest 2, versions 0, 1 and 2 pass while 3 and -1 are refused. The caller's version is
    // then left as it was, but the stream has already moved past the number.
    RETURN_HR_IF(E_FAIL, read < 0 || read > newest);
    version = read;
    return S_OK;
}

HRESULT SetXmlType(IXMLSerializeData* data, const wchar_t* typeName, const wchar_t* typeNamespace)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        BString name(typeName);
        BString ns(typeNamespace ? typeNamespace : c_xml_ns_kavo);
        // The name is set before the namespace, so if the second call fails the element already
        // carries the type name.
        RETURN_IF_FAILED(data->SetTypeName(name.get()));
        return data->SetTypeNamespace(ns.get());
    });
}

} // namespace kavo
