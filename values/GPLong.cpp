/*
 * Converts a 64-bit integer to and from text, the binary stream and XML. Two of these forms have a
 * 32-bit variant, and FitsIn32Bits decides whether the value may use it: Save refuses a value that
 * is too large, while the XML writer switches to a second element. The text and XML readers store
 * a result only after the conversion has succeeded.
 */
#include "values/GPLong.h"

#include <limits>

namespace kavo {
namespace {

// The form that holds the value in 32 bits.
constexpr SHORT kStreamVersion32 = 1;
constexpr wchar_t kValue64Element[] = L"Value64";

// Both limits count as fitting: 2147483647 passes, 2147483648 does not.
bool FitsIn32Bits(LONGLONG value)
{
    return value >= std::numeric_limits<LONG>::min() && value <= std::numeric_limits<LONG>::max();
}

} // namespace

HRESULT GPLongTraits::PrintText(LONGLONG value, std::wstring& text)
{
    Variant converted = Variant::FromI8(value);
    RETURN_IF_FAILED(converted.ChangeType(VT_BSTR));
    text = BstrView(converted.get().bstrVal);
    return S_OK;
}

// S_FALSE means that the text was not a whole number and the message has been filled in; a failure
// code means that even recording the message failed. Either way value is untouched.
HRESULT GPLongTraits::ReadText(BSTR text, IGPMessage* message, LONGLONG& value)
{
    const Variant source = Variant::FromBSTR(text);
    Variant converted;
    if (FAILED(ConvertVariant(source.get(), VT_I8, converted))) {
        RETURN_IF_FAILED(SetNumberTextError(message, text, VT_I8, kMessageNotAWholeNumber));
        return S_FALSE;
    }
    value = converted.get().llVal;
    return S_OK;
}

// ---------------------------------------------------------------------------
// GPLong

HRESULT GPLong::get_Int64Value(LONGLONG* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = value_;
    return S_OK;
}

HRESULT GPLong::put_Int64Value(LONGLONG value)
{
    value_ = value;
    SetModified();
    return S_OK;
}

HRESULT GPLong::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The 32-bit form cannot hold every value: refuse before the first byte,
    // so that a failed save leaves nothing half-written behind.
    RETURN_HR_IF(E_FAIL, SaveVersionFor(stream) == kStreamVersion32 && !FitsIn32Bits(value_));
    return ScalarValue::Save(stream, clearDirty);
}

HRESULT GPLong::ReadMember(IStream* stream, SHORT version)
{
    if (version != kStreamVersion32)
        return OxStreamRead(stream, value_);
    LONG value = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, value));
    value_ = value;
    return S_OK;
}

HRESULT GPLong::WriteMember(IStream* stream, SHORT version)
{
    // The narrowing cast loses nothing, because Save has already refused version 1 for a value
    // outside 32 bits.
    if (version == kStreamVersion32)
        return OxStreamWrite(stream, static_cast<LONG>(value_));
    return OxStreamWrite(stream, value_);
}

HRESULT GPLong::WriteMember(IXMLSerializeData* data)
{
    // 5 is written as Value and 5000000000 as Value64, never both.
    if (FitsIn32Bits(value_))
        return XmlWriteLongAsDouble(data, GPLongTraits::valueElement, static_cast<LONG>(value_));
    return XmlWriteVariant(data, kValue64Element, Variant::FromI8(value_));
}

HRESULT GPLong::ReadMember(IXMLSerializeData* data)
{
    LONG value = 0;
    // Tried first; Value64 is looked for only when Value cannot be read, and if that is absent too
    // the result is E_FAIL.
    if (XmlReadLong(data, GPLongTraits::valueElement, value) == S_OK) {
        value_ = value;
        return S_OK;
    }
    return Boundary([&]() -> HRESULT {
        BString name(kValue64Element);
        LONG index = -1;
        RETURN_HR_IF(E_FAIL, data->FindElement(name.get(), &index) != S_OK);
        Variant read;
        RETURN_FAIL_IF_FAILED(data->ReadVariant(index, read.put()));
        // The child names its XML type; any integer it holds is taken as
        // written, whatever the reader's locale.
        Variant whole;
        RETURN_FAIL_IF_FAILED(read.ChangeTypeTo(whole, VT_I8, true));
        value_ = whole.get().llVal;
        return S_OK;
    });
}

} // namespace kavo
