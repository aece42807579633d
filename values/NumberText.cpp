#include "values/NumberText.h"

#include "com/errors.h"
#include "com/locale.h"
#include "oxbase/BString.h"
#include "oxbase/Locale.h"
#include "oxbase/Variant.h"

#include <langinfo.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace kavo {
namespace {

// The widest general-notation precision that can be needed for a double.
constexpr int kMaxPrecision = 17;
// The digits the foundation variant's text of a double keeps.
constexpr int kVariantPrecision = 15;
// The exact text of a double never needs more characters than this.
constexpr std::size_t kMaxExactTextLength = 127;
// Room for the locale's decimal separator and not-a-number texts.
constexpr int kDecimalBufferLength = 5;
constexpr int kNotANumberBufferLength = 64;
// Room for any text std::to_chars writes for a double in general notation
// with up to 17 digits ("-1.2345678901234567e-308").
constexpr std::size_t kDigitsCapacity = 32;
// A number text this long is read from a buffer on the stack.
constexpr std::size_t kStackNumberLength = 128;

constexpr std::uint64_t kQuietNaNBits = 0x7FF8000000000000;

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

// ---------------------------------------------------------------------------
// The runtime's own conversions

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
    // Overflow, an infinity spelt out (printed back it would be the
    // not-a-number text), and a number too small to be anything but zero
    // lie outside the doubles; a result in the subnormal range is still one.
    if (std::isinf(read) || (errno == ERANGE && read == 0.0))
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

// ---------------------------------------------------------------------------
// The direct conversions

// Whether the runtime, under its current locale on this thread, reads a
// point as the decimal separator, as std::from_chars always does.
bool RuntimeReadsPoint() noexcept
{
    const char* radix = nl_langinfo(RADIXCHAR);
    return radix && radix[0] == '.' && radix[1] == '\0';
}

// Whether a new wide string stream writes numbers as printf does in the
// C locale: a point and no digit grouping.
bool StreamWritesClassic()
{
    return std::locale() == std::locale::classic();
}

// Whether the character can stand in a decimal number as std::from_chars
// reads one (digits, point, exponent mark and signs).
constexpr bool IsNumberChar(wchar_t c) noexcept
{
    return (c >= L'0' && c <= L'9') || c == L'.' || c == L'e' || c == L'E' || c == L'+' || c == L'-';
}

// What the variant's text of a number depends on in the user's locale, kept
// per thread for the locale last asked.
struct VariantNumberTexts {
    LCID lcid = 0;
    wchar_t decimal = L'.';
    // The decimal separator is a point or one character that ends a number,
    // and the minus sign is "-": the text is the C locale's with the
    // separator put in.
    bool direct = false;
};

std::wstring LocaleItem(LCID lcid, LCTYPE item, const wchar_t* fallback)
{
    wchar_t buffer[kNotANumberBufferLength];
    const int n = GetLocaleInfoW(lcid, item, buffer, kNotANumberBufferLength);
    return n > 1 ? std::wstring(buffer, static_cast<std::size_t>(n - 1)) : std::wstring(fallback);
}

const VariantNumberTexts& CurrentVariantTexts()
{
    thread_local VariantNumberTexts texts;
    const LCID lcid = GetUserDefaultLCID();
    if (texts.lcid != lcid) {
        const std::wstring decimal = LocaleItem(lcid, LOCALE_SDECIMAL, L".");
        const std::wstring minus = LocaleItem(lcid, LOCALE_SNEGATIVESIGN, L"-");
        texts.decimal = decimal[0];
        texts.direct =
            decimal.size() == 1 && (decimal[0] == L'.' || !IsNumberChar(decimal[0])) && minus == L"-";
        texts.lcid = lcid;
    }
    return texts;
}

// Reads a number text written in the C locale as the runtime reads it (a
// point is its decimal separator): the longest leading number; false when
// the text has none or it lies outside the doubles.
bool ReadDigits(const char* first, const char* last, double& value) noexcept
{
    double read = 0.0;
    const auto [end, error] = std::from_chars(first, last, read);
    if (error != std::errc())
        return false;
    value = read;
    return true;
}

// A short text of a number, built on the stack.
struct ShortText {
    wchar_t chars[kDigitsCapacity];
    std::size_t length = 0;

    std::wstring_view view() const noexcept { return {chars, length}; }
};

// The shortest round-trip digits of a finite double: its sign, its
// significant digits without trailing zeros, and the decimal exponent of
// the first digit.
struct ShortestDigits {
    bool negative = false;
    char digits[kMaxPrecision];
    int count = 0;
    int exponent = 0;
};

ShortestDigits Shortest(double value) noexcept
{
    char text[kDigitsCapacity];
    const char* end = std::to_chars(text, text + kDigitsCapacity, value, std::chars_format::scientific).ptr;
    ShortestDigits shortest;
    const char* c = text;
    shortest.negative = *c == '-';
    c += shortest.negative ? 1 : 0;
    for (; c != end && *c != 'e'; ++c)
        if (*c != '.')
            shortest.digits[shortest.count++] = *c;
    std::from_chars(c + (c != end && c[1] == '+' ? 2 : 1), end, shortest.exponent);
    return shortest;
}

// Writes the digits as printf's %g writes the number they are at the given
// precision (no less than their count): fixed notation when the exponent
// lies in [-4, precision), else one digit, the rest after the separator and
// the exponent with at least two digits; no trailing zeros.
std::size_t WriteGeneral(const ShortestDigits& number, int precision, wchar_t decimal, wchar_t exponentMark,
                         wchar_t* out) noexcept
{
    wchar_t* next = out;
    if (number.negative)
        *next++ = L'-';
    const int count = number.count;
    const int exponent = number.exponent;
    const auto digit = [&](int i) { return static_cast<wchar_t>(number.digits[i]); };
    if (exponent >= -4 && exponent < precision) {
        if (exponent < 0) {
            *next++ = L'0';
            *next++ = decimal;
            for (int i = exponent + 1; i < 0; ++i)
                *next++ = L'0';
            for (int i = 0; i < count; ++i)
                *next++ = digit(i);
        } else {
            for (int i = 0; i <= exponent; ++i)
                *next++ = i < count ? digit(i) : L'0';
            if (count > exponent + 1) {
                *next++ = decimal;
                for (int i = exponent + 1; i < count; ++i)
                    *next++ = digit(i);
            }
        }
        return static_cast<std::size_t>(next - out);
    }
    *next++ = digit(0);
    if (count > 1) {
        *next++ = decimal;
        for (int i = 1; i < count; ++i)
            *next++ = digit(i);
    }
    *next++ = exponentMark;
    *next++ = exponent < 0 ? L'-' : L'+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100)
        *next++ = static_cast<wchar_t>(L'0' + magnitude / 100);
    *next++ = static_cast<wchar_t>(L'0' + magnitude / 10 % 10);
    *next++ = static_cast<wchar_t>(L'0' + magnitude % 10);
    return static_cast<std::size_t>(next - out);
}

// The stream's shortest exact text: the general-notation text at the
// lowest precision that reads back. No precision below the count of the
// shortest digits can, and at that count the text usually is those digits
// (then it reads back without being read).
bool DirectExactText(double value, const ShortestDigits& shortest, ShortText& text) noexcept
{
    // The numbers that read back to a normal double that is no power of two
    // lie within half its gap to either neighbour (both gaps are equal).
    // The correctly rounded text at the shortest digits' count is no
    // farther from the double than those digits, so it lies there too; and
    // the shortest digits are, of all texts of their count that do, the
    // nearest to the double (the even one of two): the text is the
    // shortest digits. A power of two (whose lower neighbour is nearer) and
    // a subnormal number are worked through.
    constexpr std::uint64_t kMantissaBits = (std::uint64_t{1} << 52) - 1;
    if (std::fabs(value) >= std::numeric_limits<double>::min() &&
        (std::bit_cast<std::uint64_t>(value) & kMantissaBits) != 0) {
        text.length = WriteGeneral(shortest, shortest.count, L'.', L'e', text.chars);
        return true;
    }
    for (int precision = shortest.count; precision <= kMaxPrecision; ++precision) {
        char digits[kDigitsCapacity];
        const char* end =
            std::to_chars(digits, digits + kDigitsCapacity, value, std::chars_format::general, precision).ptr;
        bool exact = precision == shortest.count;
        if (exact) {
            int i = 0;
            for (const char* c = digits; c != end && *c != 'e'; ++c)
                if (*c >= '0' && *c <= '9' && (i > 0 || *c != '0'))
                    exact = exact && i < shortest.count && shortest.digits[i++] == *c;
            exact = exact && i == shortest.count;
        }
        double read = 0.0;
        if (exact || (ReadDigits(digits, end, read) && SameBits(read, value))) {
            text.length = static_cast<std::size_t>(end - digits);
            for (std::size_t i = 0; i < text.length; ++i)
                text.chars[i] = static_cast<unsigned char>(digits[i]);
            return true;
        }
    }
    return false;
}

// The double text rule without the runtime's conversions; false where they
// could answer differently (a number that is not finite, a runtime or a
// stream that writes numbers its own way, a locale with longer signs).
bool DirectDoubleText(double value, ShortText& text)
{
    if (!std::isfinite(value) || !RuntimeReadsPoint())
        return false;
    const VariantNumberTexts& locale = CurrentVariantTexts();
    if (!locale.direct)
        return false;
    const ShortestDigits shortest = Shortest(value);

    // A normal number (or zero) whose shortest digits are at most 15: its
    // 15-digit rounding is those digits, so the variant's text is them, and
    // it reads back unless the separator is not a point and stands in it
    // (then the runtime stops there). The stream's text at their own count
    // is them too.
    const bool normal = value == 0.0 || std::fabs(value) >= std::numeric_limits<double>::min();
    if (normal && shortest.count <= kVariantPrecision) {
        text.length = WriteGeneral(shortest, kVariantPrecision, locale.decimal, L'E', text.chars);
        if (locale.decimal == L'.' || text.view().find(locale.decimal) == std::wstring_view::npos)
            return true;
        if (!StreamWritesClassic())
            return false;
        text.length = WriteGeneral(shortest, shortest.count, L'.', L'e', text.chars);
        return true;
    }

    // Otherwise the variant's text reads back only for a subnormal number
    // (its 15 digits may be more than it needs).
    if (!normal) {
        char digits[kDigitsCapacity];
        const char* end =
            std::to_chars(digits, digits + kDigitsCapacity, value, std::chars_format::general, kVariantPrecision).ptr;
        const auto length = static_cast<std::size_t>(end - digits);
        for (std::size_t i = 0; i < length; ++i) {
            const char c = digits[i];
            text.chars[i] = c == '.' ? locale.decimal : c == 'e' ? L'E' : static_cast<wchar_t>(c);
            if (c == '.' && locale.decimal != L'.')
                end = digits + i;
        }
        text.length = length;
        double read = 0.0;
        if (ReadDigits(digits, end, read) && SameBits(read, value))
            return true;
    }
    if (!StreamWritesClassic())
        return false;
    return DirectExactText(value, shortest, text);
}

// The reading rule without the runtime's conversion, the separator at
// otherAt (if any) read as decimal. number tells whether the text was a
// number. False when the runtime's reading is needed: a hexadecimal
// number, or an infinity or not-a-number spelt out.
bool DirectRead(std::wstring_view text, std::size_t otherAt, wchar_t decimal, double& value, bool& number)
{
    // The text as the runtime sees it: the replaced separator in its place.
    const auto at = [&](std::size_t k) { return k == otherAt ? decimal : text[k]; };
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(at(i))))
        ++i;
    bool negative = false;
    if (i < text.size() && (at(i) == L'+' || at(i) == L'-')) {
        negative = at(i) == L'-';
        ++i;
    }
    number = false;
    if (i == text.size())
        return true;
    const wchar_t first = at(i);
    if (first == L'i' || first == L'I' || first == L'n' || first == L'N')
        return false;
    if (first == L'0' && i + 1 < text.size() && (at(i + 1) == L'x' || at(i + 1) == L'X'))
        return false;
    if (!(first >= L'0' && first <= L'9') && first != L'.')
        return true;

    // The number's characters; the first that cannot continue a number
    // ends them.
    std::size_t end = i;
    while (end < text.size() && IsNumberChar(at(end)))
        ++end;
    const std::size_t length = end - i;
    char stackChars[kStackNumberLength];
    std::string heapChars;
    char* chars = stackChars;
    if (length > kStackNumberLength) {
        heapChars.resize(length);
        chars = heapChars.data();
    }
    for (std::size_t k = 0; k < length; ++k)
        chars[k] = static_cast<char>(at(i + k));
    double read = 0.0;
    if (ReadDigits(chars, chars + length, read)) {
        value = negative ? -read : read;
        number = true;
    }
    return true;
}

} // namespace

std::wstring DoubleToTextByRuntime(double value)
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

bool TextToDoubleByRuntime(std::wstring_view source, double& value)
{
    const wchar_t decimal = DecimalSeparator();
    const wchar_t other = decimal == L'.' ? L',' : L'.';
    std::wstring text(source);
    if (const auto at = text.find(other); at != std::wstring::npos) {
        text[at] = decimal;
    } else if (text == NotANumberText()) {
        value = std::bit_cast<double>(kQuietNaNBits);
        return true;
    }
    return RuntimeRead(text, value);
}

std::wstring DoubleToText(double value)
{
    ShortText text;
    if (DirectDoubleText(value, text))
        return std::wstring(text.view());
    return DoubleToTextByRuntime(value);
}

HRESULT DoubleToBstr(double value, BSTR* text) noexcept
{
    CLEAR_OUT_OR_RETURN(text);
    return Boundary([&] {
        ShortText direct;
        if (DirectDoubleText(value, direct))
            return CopyToBstr(direct.view(), text);
        return CopyToBstr(DoubleToTextByRuntime(value), text);
    });
}

bool TextToDouble(std::wstring_view text, double& value)
{
    if (!RuntimeReadsPoint())
        return TextToDoubleByRuntime(text, value);
    const wchar_t decimal = DecimalSeparator();
    const wchar_t other = decimal == L'.' ? L',' : L'.';
    const std::size_t otherAt = text.find(other);
    if (otherAt == std::wstring_view::npos && text == NotANumberText()) {
        value = std::bit_cast<double>(kQuietNaNBits);
        return true;
    }
    bool number = false;
    if (!DirectRead(text, otherAt, decimal, value, number))
        return TextToDoubleByRuntime(text, value);
    return number;
}

} // namespace kavo
