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

HRESULT GPDoubleTraits::PrintText(double value, std::wstring& text)
{
    text = DoubleToText(value);
    return S_OK;
}

HRESULT GPDoubleTraits::ReadText(BSTR text, IGPMessage* message, double& value)
{
    if (TextToDouble(BstrView(text), value))
        return S_OK;
    RETURN_IF_FAILED(SetMessageError(message, kMessageNotANumber));
    return S_FALSE;
}

bool GPDoubleTraits::Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

} // namespace kavo
