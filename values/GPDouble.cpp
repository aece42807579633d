#include "values/GPDouble.h"

#include "com/errors.h"
#include "com/locale.h"
#include "oxbase/BString.h"
#include "oxbase/Locale.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <sstream>

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kXmlType[] = L"GPDouble";
constexpr wchar_t kValueElement[] = L"Value";

// The widest general-notation precision that can be needed for a double.
constexpr int kMaxPrecision = 17;
// The exact text of a double never needs more characters than this.
constexpr std::size_t kMaxExactTextLength = 127;
// Room for the locale's decimal separator and not-a-number texts.
constexpr int kDecimalBufferLength = 5;
constexpr int kNotANumberBufferLength = 64;

bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The locale's decimal separator, read once for the process.
wchar_t DecimalSeparator()
{
    static const wchar_t separator = [] {
        wchar_t buffer[kDecimalBufferLength] = {};
        if (GetLocaleInfoW(KAVOLocale::GetLocale(), LOCALE_SDECIMAL, buffer, kDecimalBufferLength) == 0 ||
            buffer[0] == L'\0')
            return L'.';
        return buffer[0];
    }();
    return separator;
}

// The locale's not-a-number text, read on first use and kept.
const std::wstring& NotANumberText()
{
    static const std::wstring text = [] {
        wchar_t buffer[kNotANumberBufferLength] = {};
        if (GetLocaleInfoW(KAVOLocale::GetLocale(), LOCALE_SNAN, buffer, kNotANumberBufferLength) == 0 ||
            buffer[0] == L'\0')
            return std::wstring(L"NaN");
        return std::wstring(buffer);
    }();
    return text;
}

// The runtime's reading of the text (under its current locale): the longest
// leading number, or nothing when the text does not begin with one.
bool RuntimeRead(const std::wstring& text, double& value)
{
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const double read = std::wcstod(start, &end);
    if (end == start)
        return false;
    // Overflow, and a number too small to be anything but zero, lie outside
    // the doubles; a result in the subnormal range is still a double.
    if (errno == ERANGE && (std::isinf(read) || read == 0.0))
        return false;
    value = read;
    return true;
}

// The locale's variant text of the value; empty when there is none.
std::wstring VariantText(double value)
{
    Variant text = Variant::FromR8(value);
    if (FAILED(text.ChangeType(VT_BSTR)))
        return {};
    return std::wstring(BstrView(text.get().bstrVal));
}

// The shortest general-notation text that reads back to the same bits.
bool ShortestExactText(double value, std::wstring& text)
{
    if (!std::isfinite(value)) {
        text = NotANumberText();
        return true;
    }
    for (int precision = 1; precision <= kMaxPrecision; ++precision) {
        std::wostringstream stream;
        stream.precision(precision);
        stream << value;
        std::wstring candidate = stream.str();
        double read = 0.0;
        if (candidate.size() <= kMaxExactTextLength && RuntimeRead(candidate, read) && SameBits(read, value)) {
            text = std::move(candidate);
            return true;
        }
    }
    return false;
}

} // namespace

std::wstring DoubleToText(double value)
{
    std::wstring text = VariantText(value);
    double read = 0.0;
    if (!text.empty() && RuntimeRead(text, read) && SameBits(read, value))
        return text;
    std::wstring exact;
    if (ShortestExactText(value, exact))
        return exact;
    return text;
}

bool TextToDouble(std::wstring_view source, double& value)
{
    const wchar_t decimal = DecimalSeparator();
    const wchar_t other = decimal == L'.' ? L',' : L'.';
    std::wstring text(source);
    if (const auto at = text.find(other); at != std::wstring::npos) {
        text[at] = decimal;
    } else if (text == NotANumberText()) {
        value = std::bit_cast<double>(std::uint64_t{0x7FF8000000000000});
        return true;
    }
    return RuntimeRead(text, value);
}

GPDouble::GPDouble(IUnknown* outer) : Unknown(outer), GPValue(CLSID_GPDouble, CLSID_GPDoubleType) {}

HRESULT GPDouble::Empty()
{
    value_ = 0.0;
    return GPValue::Empty();
}

HRESULT GPDouble::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    *text = nullptr;
    if (EmptyFlag())
        return CopyToBstr(L"", text);
    return Boundary([&] { return CopyToBstr(DoubleToText(value_), text); });
}

HRESULT GPDouble::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    if (SysStringLen(text) == 0)
        return Empty();
    return Boundary([&]() -> HRESULT {
        double value = 0.0;
        if (!TextToDouble(BstrView(text), value))
            return SetMessageError(*message, kMessageNotANumber);
        return put_Value(value);
    });
}

HRESULT GPDouble::get_Value(VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    value->vt = VT_R8;
    value->dblVal = value_;
    return S_OK;
}

HRESULT GPDouble::put_Value(VARIANT value)
{
    Variant converted;
    RETURN_IF_FAILED(ConvertVariant(value, VT_R8, converted));
    return put_Value(converted.get().dblVal);
}

HRESULT GPDouble::get_Value(double* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = value_;
    return S_OK;
}

HRESULT GPDouble::put_Value(double value)
{
    value_ = value;
    SetModified();
    return S_OK;
}

HRESULT GPDouble::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, value_)));
    return LoadComplete();
}

HRESULT GPDouble::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, value_)));
    return SaveComplete(clearDirty);
}

HRESULT GPDouble::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, kXmlType);
    GPValue::Serialize(data);
    if (!EmptyFlag())
        XmlWriteDouble(data, kValueElement, value_);
    return S_OK;
}

HRESULT GPDouble::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return S_OK;
    double value = 0.0;
    RETURN_HR_IF(E_FAIL, XmlReadDouble(data, kValueElement, value) != S_OK);
    value_ = value;
    return S_OK;
}

HRESULT GPDouble::Assign(IClone* source)
{
    auto other = QueryAs<IGPDouble>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    double value = 0.0;
    RETURN_IF_FAILED(other->get_Value(&value));
    RETURN_IF_FAILED(put_Value(value));
    return GPValue::Assign(source);
}

HRESULT GPDouble::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto number = QueryAs<IGPDouble>(other);
    if (!number)
        return S_OK;
    double value = 0.0;
    RETURN_IF_FAILED(number->get_Value(&value));
    const bool same = (std::isnan(value) && std::isnan(value_)) || value == value_;
    if (!same)
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

HRESULT GPDouble::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPValue*>(this), other, identical);
}

// ---------------------------------------------------------------------------
// GPDoubleType

GPDoubleType::GPDoubleType(IUnknown* outer) : Unknown(outer)
{
    FillDescriptor(descriptor_, {L"GPDouble", 4617, CLSID_GPDoubleType, CLSID_GPDouble,
                                 MakeGuid("{330553E0-A5FD-11D5-A682-0008C711C8C1}"), IGPDoubleType::iid,
                                 IGPDouble::iid});
}

HRESULT GPDoubleType::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPDataType*>(this), other, identical);
}

} // namespace kavo
