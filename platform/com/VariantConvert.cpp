/*
 * Converts a VARIANT to another type under a locale's rules and translates between variant dates
 * and calendar fields. Convert resolves references first, then copies when the types match, writes
 * text through ToText, or reads text through FromText. Numeric sources and parsed numbers pass
 * through Number, which keeps integers and currency exact until StoreNumber rounds and
 * range-checks them for the target. VariantChangeTypeEx builds the result in a separate variant
 * and replaces the destination only after success. Date texts and numeric dates meet in
 * SYSTEMTIME, using the two public time functions at the end.
 */
#include "com/variant_convert.h"

#include "com/casefold.h"
#include "com/CivilDate.h"
#include "com/bstr.h"
#include "com/errors.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <string_view>

namespace {

using Int = __int128;

// ---------------------------------------------------------------------------
// The locale texts a conversion needs.

std::wstring LocaleText(LCID lcid, LCTYPE item, const wchar_t* fallback)
{
    wchar_t buffer[64];
    const int n = GetLocaleInfoW(lcid, item, buffer, static_cast<int>(std::size(buffer)));
    // The count includes the terminator, so 1 means an empty text and 0 a failure; both take the
    // fallback. Callers rely on getting a text that is not empty.
    return n > 1 ? std::wstring(buffer, static_cast<std::size_t>(n - 1)) : std::wstring(fallback);
}

// Gathers the locale's number texts once, so reading or writing a number does not ask for them
// again at each character.
struct NumberTexts {
    std::wstring decimal, thousand, minus, nan, posInf, negInf;

    explicit NumberTexts(LCID lcid)
        : decimal(LocaleText(lcid, LOCALE_SDECIMAL, L".")), thousand(LocaleText(lcid, LOCALE_STHOUSAND, L",")),
          minus(LocaleText(lcid, LOCALE_SNEGATIVESIGN, L"-")), nan(LocaleText(lcid, LOCALE_SNAN, L"NaN")),
          posInf(LocaleText(lcid, LOCALE_SPOSINFINITY, L"Infinity")),
          negInf(LocaleText(lcid, LOCALE_SNEGINFINITY, L"-Infinity"))
    {
    }
};

bool IsBlank(wchar_t c)
{
    // The no-break spaces U+00A0 and U+202F count as blanks too, so they can be trimmed and can
    // match a blank thousands separator in ParseDecimal.
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0x00A0 || c == 0x202F;
}

std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// ---------------------------------------------------------------------------
// A number in transit: an exact integer, a double, or a currency amount.

struct Number {
    // Tells which one of the three members below holds the value; the others keep their zero and
    // must not be read.
    enum Kind { Integer, Real, Currency } kind = Integer;
    Int integer = 0;     // Integer
    double real = 0;     // Real (dates too)
    LONGLONG scaled = 0; // Currency, in ten-thousandths
};

// Rounds to the nearest whole number, ties to even.
double RoundHalfEven(double x)
{
    const double r = std::round(x);
    // An exact half is settled by rounding half the value and doubling it: 2.5 gives 2 *
    // round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return r;
}

// Integer division with ties to even; the divisor must be positive. 25000 / 10000 has quotient 2
// and an exact half left, so it stays 2, while 35000 goes from 3 to 4 and -35000 from -3 to -4.
Int DivRoundHalfEven(Int value, Int divisor)
{
    Int q = value / divisor;
    const Int r = value % divisor;
    const Int twice = (r < 0 ? -r : r) * 2;
    if (twice > divisor || (twice == divisor && (q % 2 != 0)))
        q += value < 0 ? -1 : 1;
    return q;
}

// The whole number a Number stands for, rounded; false when it lies beyond
// what any target can hold (or is not a number).
bool ToInt(const Number& n, Int& out)
{
    switch (n.kind) {
    case Number::Integer:
        out = n.integer;
        return true;
    case Number::Currency:
        out = DivRoundHalfEven(n.scaled, 10000);
        return true;
    case Number::Real: {
        if (!std::isfinite(n.real))
            return false;
        const double r = RoundHalfEven(n.real);
        // The limit lies just under the largest 128-bit integer. Casting a double beyond that
        // range would be undefined, so the test has to come before the cast.
        if (std::fabs(r) >= 1.7e38)
            return false;
        out = static_cast<Int>(r);
        return true;
    }
    }
    return false;
}

double ToDouble(const Number& n)
{
    switch (n.kind) {
    case Number::Integer: return static_cast<double>(n.integer);
    case Number::Currency: return static_cast<double>(n.scaled) / 10000.0;
    case Number::Real: return n.real;
    }
    return 0;
}

bool ToCurrency(const Number& n, LONGLONG& out)
{
    Int scaled = 0;
    switch (n.kind) {
    case Number::Currency:
        out = n.scaled;
        return true;
    case Number::Integer:
        // Tested before multiplying, so the scaled amount fits in 64 bits: 922337203685477 is the
        // largest whole amount accepted.
        if (n.integer > std::numeric_limits<LONGLONG>::max() / 10000 ||
            n.integer < std::numeric_limits<LONGLONG>::min() / 10000)
            return false;
        scaled = n.integer * 10000;
        break;
    case Number::Real: {
        if (!std::isfinite(n.real))
            return false;
        const double r = RoundHalfEven(n.real * 10000.0);
        // The bound is 2^63 as a double. That value itself does not fit in a LONGLONG but -2^63
        // does, hence >= on one side and < on the other.
        if (r >= 9.2233720368547758e18 || r < -9.2233720368547758e18)
            return false;
        scaled = static_cast<Int>(r);
        break;
    }
    }
    out = static_cast<LONGLONG>(scaled);
    return true;
}

// ---------------------------------------------------------------------------
// Reading numbers from text.

// digits x 10^exponent, digits without leading zeros.
struct Decimal {
    bool negative = false;
    // Empty digits stand for zero. Otherwise the first digit is not 0, so the digit count plus the
    // exponent gives the true magnitude.
    std::string digits;
    int exponent = 0;
};

HRESULT ParseDecimal(std::wstring_view text, const NumberTexts& locale, Decimal& out)
{
    // Reads sign, whole part, fraction and exponent in that order, and whatever is left over is an
    // error. With a comma for thousands and a point for decimals, "1,234.50" gives digits 123450
    // and exponent -2. The result is built in d, so out is untouched on failure.
    std::wstring_view s = Trim(text);
    Decimal d;
    if (!s.empty() && (s.front() == L'+' || s.front() == L'-')) {
        d.negative = s.front() == L'-';
        s.remove_prefix(1);
    } else if (!locale.minus.empty() && s.starts_with(locale.minus)) {
        d.negative = true;
        s.remove_prefix(locale.minus.size());
    }
    bool anyDigit = false;
    auto digit = [&](wchar_t c) {
        // Leading zeros are not stored, so this flag is what tells "0" from a text without digits.
        anyDigit = true;
        if (!(d.digits.empty() && c == L'0'))
            d.digits.push_back(static_cast<char>(c));
    };
    // Integer part, with the locale's thousands separator between digits.
    const bool blankThousand = locale.thousand.size() == 1 && IsBlank(locale.thousand[0]);
    while (!s.empty()) {
        if (s.front() >= L'0' && s.front() <= L'9') {
            digit(s.front());
            s.remove_prefix(1);
            continue;
        }
        std::size_t sep = 0;
        if (!locale.thousand.empty() && s.starts_with(locale.thousand) && locale.thousand != locale.decimal)
            sep = locale.thousand.size();
        else if (blankThousand && IsBlank(s.front()))
            sep = 1;
        // A separator counts only with a digit read before it and one right after it. Group
        // lengths are not checked, so "1,2,3" reads as 123.
        if (sep && anyDigit && s.size() > sep && s[sep] >= L'0' && s[sep] <= L'9') {
            s.remove_prefix(sep);
            continue;
        }
        break;
    }
    if (!locale.decimal.empty() && s.starts_with(locale.decimal)) {
        s.remove_prefix(locale.decimal.size());
        while (!s.empty() && s.front() >= L'0' && s.front() <= L'9') {
            digit(s.front());
            // Counts zeros that were not stored as well: "0.05" leaves digits 5 and exponent -2.
            --d.exponent;
            s.remove_prefix(1);
        }
    }
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, !anyDigit);
    if (!s.empty() && (s.front() == L'e' || s.front() == L'E')) {
        s.remove_prefix(1);
        bool negativeExp = false;
        if (!s.empty() && (s.front() == L'+' || s.front() == L'-')) {
            negativeExp = s.front() == L'-';
            s.remove_prefix(1);
        }
        RETURN_HR_IF(DISP_E_TYPEMISMATCH, s.empty() || s.front() < L'0' || s.front() > L'9');
        long exp = 0;
        while (!s.empty() && s.front() >= L'0' && s.front() <= L'9') {
            // Stops the value growing after six digits, which keeps it within int, while further
            // digits are still consumed. An exponent that large is far outside every target's
            // range anyway.
            if (exp < 100000)
                exp = exp * 10 + (s.front() - L'0');
            s.remove_prefix(1);
        }
        d.exponent += static_cast<int>(negativeExp ? -exp : exp);
    }
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, !s.empty());
    out = std::move(d);
    return S_OK;
}

// "&H1F" and "&O17": an unsigned whole number.
bool ParseRadix(std::wstring_view text, Number& out, HRESULT& hr)
{
    // Returns false when the text has no radix prefix, so the caller goes on to decimal parsing.
    // True means the text was recognised, and hr then says whether it was valid: "&H1F" gives 31,
    // "&H" alone and "&O8" are type mismatches.
    const std::wstring_view s = Trim(text);
    if (s.size() < 2 || s[0] != L'&')
        return false;
    const wchar_t kind = s[1];
    const int radix = (kind == L'h' || kind == L'H') ? 16 : (kind == L'o' || kind == L'O') ? 8 : 0;
    if (!radix)
        return false;
    Int value = 0;
    hr = s.size() > 2 ? S_OK : DISP_E_TYPEMISMATCH;
    for (const wchar_t c : s.substr(2)) {
        int v = -1;
        if (c >= L'0' && c <= L'9')
            v = c - L'0';
        else if (radix == 16 && c >= L'a' && c <= L'f')
            v = c - L'a' + 10;
        else if (radix == 16 && c >= L'A' && c <= L'F')
            v = c - L'A' + 10;
        if (v < 0 || v >= radix) {
            hr = DISP_E_TYPEMISMATCH;
            return true;
        }
        value = value * radix + v;
        // Checked after every digit, so the value cannot run past 128 bits however long the text
        // is.
        if (value > std::numeric_limits<ULONGLONG>::max()) {
            hr = DISP_E_OVERFLOW;
            return true;
        }
    }
    out.kind = Number::Integer;
    out.integer = value;
    return true;
}

// The decimal as an exact whole number after scaling by 10^scale, rounded
// half to even; false when it is too large.
bool DecimalToInt(const Decimal& d, int scale, Int& out)
{
    const int exponent = d.exponent + scale;
    if (d.digits.empty()) {
        out = 0;
        return true;
    }
    const long wholeDigits = static_cast<long>(d.digits.size()) + exponent;
    // Any 38-digit number fits in a signed 128-bit integer, while some 39-digit ones do not.
    if (wholeDigits > 38)
        return false;
    Int value = 0;
    std::size_t i = 0;
    for (; static_cast<long>(i) < wholeDigits && i < d.digits.size(); ++i)
        value = value * 10 + (d.digits[i] - '0');
    for (long k = static_cast<long>(d.digits.size()); k < wholeDigits; ++k)
        value *= 10;
    // Rounding by the first dropped digit and whether anything follows it.
    if (i < d.digits.size() && wholeDigits >= 0) {
        // A first dropped digit of 5 is a tie only when nothing but zeros follows. 2.51 therefore
        // rounds up to 3, while 2.50 stays at 2.
        const int first = d.digits[i] - '0';
        bool rest = false;
        for (std::size_t k = i + 1; k < d.digits.size(); ++k)
            rest = rest || d.digits[k] != '0';
        if (first > 5 || (first == 5 && (rest || value % 2 != 0)))
            ++value;
    } else if (wholeDigits < 0) {
        value = 0; // far below one half
    }
    out = d.negative ? -value : value;
    return true;
}

HRESULT DecimalToDouble(const Decimal& d, double& out)
{
    if (d.digits.empty()) {
        out = d.negative ? -0.0 : 0.0;
        return S_OK;
    }
    // The value lies between 10^(magnitude - 1) and 10^magnitude. Doubles reach from about 5e-324
    // to 1.8e308, so beyond 400 either way the outcome is known without parsing.
    const long magnitude = static_cast<long>(d.digits.size()) + d.exponent;
    if (magnitude < -400) {
        out = d.negative ? -0.0 : 0.0;
        return S_OK;
    }
    RETURN_HR_IF(DISP_E_OVERFLOW, magnitude > 400);
    const std::string text = d.digits + "e" + std::to_string(d.exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error code does not say whether the number was too large or too small; the sign of the
    // magnitude does. Too large is reported, too small becomes zero.
    if (error == std::errc::result_out_of_range) {
        RETURN_HR_IF(DISP_E_OVERFLOW, magnitude > 0);
        value = 0; // below the smallest double
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return DISP_E_TYPEMISMATCH;
    }
    out = d.negative ? -value : value;
    return S_OK;
}

// A number from text, read exactly when it is whole or for currency.
HRESULT NumberFromText(std::wstring_view text, LCID lcid, VARTYPE target, Number& out)
{
    HRESULT hr = S_OK;
    // A radix text is finished here, whether it was valid or not; it must not be tried again as a
    // decimal.
    if (ParseRadix(text, out, hr))
        return hr;
    const NumberTexts locale(lcid);
    Decimal d;
    RETURN_IF_FAILED(ParseDecimal(text, locale, d));
    // These targets take a double directly. The others stay exact, so "9007199254740993" reaches
    // VT_I8 unchanged although no double can hold it.
    if (target == VT_R4 || target == VT_R8 || target == VT_DATE || target == VT_BOOL) {
        out.kind = Number::Real;
        return DecimalToDouble(d, out.real);
    }
    if (target == VT_CY) {
        Int scaled = 0;
        // Scaling from the decimal digits rounds once and exactly: "1.00005" becomes 10000.5
        // ten-thousandths, a tie that goes to the even 10000, or 1.0000.
        RETURN_HR_IF(DISP_E_OVERFLOW, !DecimalToInt(d, 4, scaled));
        RETURN_HR_IF(DISP_E_OVERFLOW, scaled > std::numeric_limits<LONGLONG>::max() ||
                                          scaled < std::numeric_limits<LONGLONG>::min());
        out.kind = Number::Currency;
        out.scaled = static_cast<LONGLONG>(scaled);
        return S_OK;
    }
    out.kind = Number::Integer;
    RETURN_HR_IF(DISP_E_OVERFLOW, !DecimalToInt(d, 0, out.integer));
    return S_OK;
}

// ---------------------------------------------------------------------------
// Writing numbers as text.

std::wstring IntText(Int value, const NumberTexts& locale)
{
    const bool negative = value < 0;
    std::wstring digits;
    do {
        // The remainder of a negative value is negative, so each digit is turned positive by
        // itself. Negating the whole value first would overflow for the lowest one.
        const int digit = static_cast<int>(value % 10);
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + (digit < 0 ? -digit : digit)));
        value /= 10;
    } while (value != 0);
    return negative ? locale.minus + digits : digits;
}

std::wstring RealText(double value, int precision, const NumberTexts& locale)
{
    // Infinities and NaN must leave before the loop below, which would turn their letters into
    // decimal separators.
    if (std::isnan(value))
        return locale.nan;
    if (std::isinf(value))
        return value > 0 ? locale.posInf : locale.negInf;
    wchar_t buffer[64];
    // The G format drops trailing zeros and switches to an exponent once the number has more whole
    // digits than the precision: with 15 digits, 1e15 is written as 1E+15.
    std::swprintf(buffer, std::size(buffer), L"%.*G", precision, value);
    std::wstring text = buffer;
    // The runtime may write its own decimal separator: take whatever is not
    // a digit, sign or exponent mark as the separator.
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Just the leading minus takes the locale's sign; one inside the exponent stays as it is.
        if (i == 0 && c == L'-')
            out += locale.minus;
        else if ((c >= L'0' && c <= L'9') || c == L'E' || c == L'+' || c == L'-')
            out += c;
        else
            out += locale.decimal;
    }
    return out;
}

std::wstring CurrencyText(LONGLONG scaled, const NumberTexts& locale)
{
    const Int value = scaled;
    const Int whole = value / 10000;
    Int fraction = value % 10000;
    if (fraction < 0)
        fraction = -fraction;
    // Whole part and fraction are written without sign, and the sign comes from the full amount at
    // the end. For -500 the whole part is 0 and could not carry it; the result is "-0.05".
    std::wstring text = IntText(whole < 0 ? -whole : whole, locale);
    if (fraction != 0) {
        std::wstring digits = std::to_wstring(static_cast<int>(fraction));
        // Pads to four places before trailing zeros are dropped: a fraction of 500 becomes "0500"
        // and then "05". Without the padding it would read as 0.5.
        digits.insert(0, 4 - digits.size(), L'0');
        while (digits.back() == L'0')
            digits.pop_back();
        text += locale.decimal + digits;
    }
    return value < 0 ? locale.minus + text : text;
}

// ---------------------------------------------------------------------------
// Dates as text.

// Variant dates lie strictly between these: 1 January 100 to the end of
// 31 December 9999.
constexpr double kMinDate = -657435.0;
constexpr double kMaxDate = 2958466.0;

bool InDateRange(double x)
{
    // Both ends are excluded, so the fraction of a day may still be added at either end. NaN fails
    // both comparisons and is refused as well.
    return x > kMinDate && x < kMaxDate;
}

std::wstring LocaleName(LCID lcid)
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    return LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) > 0 ? std::wstring(name) : std::wstring();
}

HRESULT DateText(DATE date, LCID lcid, std::wstring& out)
{
    SYSTEMTIME t{};
    RETURN_HR_IF(DISP_E_OVERFLOW, !VariantTimeToSystemTime(date, &t));
    const std::wstring name = LocaleName(lcid);
    wchar_t dateText[128] = L"";
    wchar_t timeText[128] = L"";
    // Day 0 shows only its time, midnight only its date.
    const bool midnight = t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0;
    // Day 0 of variant dates is 30 December 1899. So 0.5 shows as a time alone, 1.0 as a date
    // alone, 1.5 as both, and 0.0 as midnight.
    const bool dayZero = t.wYear == 1899 && t.wMonth == 12 && t.wDay == 30;
    const bool showDate = !dayZero;
    const bool showTime = dayZero || !midnight;
    if (showDate)
        RETURN_HR_IF(E_FAIL, !GetDateFormatEx(name.c_str(), 0, &t, nullptr, dateText, 128, nullptr));
    if (showTime)
        RETURN_HR_IF(E_FAIL, !GetTimeFormatEx(name.c_str(), 0, &t, nullptr, timeText, 128));
    out = dateText;
    if (showDate && showTime)
        out += L' ';
    out += timeText;
    return S_OK;
}

// Reads "d/M/y h:m:s AM" style texts in the locale's order of day, month and
// year (a four-digit first number means year first).
HRESULT DateFromText(std::wstring_view text, LCID lcid, DATE& out)
{
    const std::wstring am = LocaleText(lcid, LOCALE_S1159, L"AM");
    const std::wstring pm = LocaleText(lcid, LOCALE_S2359, L"PM");
    const std::wstring picture = LocaleText(lcid, LOCALE_SSHORTDATE, L"M/d/yyyy");
    // Must not be empty: every text starts with an empty separator, and the loop below would then
    // remove nothing and never end. The fallback in LocaleText sees to that.
    const std::wstring timeSep = LocaleText(lcid, LOCALE_STIME, L":");

    // Slots 0 to 2 hold the date numbers in the order read and slots 3 to 5 hold hour, minute and
    // second. The digit count is kept because it decides how a year is read.
    struct Field {
        long value;
        std::size_t digits;
        bool timePart;
    };
    Field fields[6];
    int dateFields = 0, timeFields = 0;
    int marker = 0; // 1 AM, 2 PM
    std::wstring_view s = Trim(text);
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, s.empty());
    bool afterTimeSep = false;
    while (!s.empty()) {
        const wchar_t c = s.front();
        if (c >= L'0' && c <= L'9') {
            long value = 0;
            std::size_t digits = 0;
            while (!s.empty() && s.front() >= L'0' && s.front() <= L'9') {
                // Stops growing after six digits, so long digit runs cannot overflow; the range
                // checks further down refuse such values.
                if (value < 100000)
                    value = value * 10 + (s.front() - L'0');
                ++digits;
                s.remove_prefix(1);
            }
            // A number belongs to the time when a time separator stands before or right after it.
            // In "3/4/2020 5:06", the 5 is known by the colon after it and the 06 by the one
            // before.
            const bool timePart = afterTimeSep || (!s.empty() && (s.starts_with(timeSep) || s.front() == L':'));
            if (timePart) {
                RETURN_HR_IF(DISP_E_TYPEMISMATCH, timeFields >= 3);
                fields[3 + timeFields++] = {value, digits, true};
            } else {
                // A date number after a time number is refused, so the date has to come first.
                RETURN_HR_IF(DISP_E_TYPEMISMATCH, dateFields >= 3 || timeFields > 0);
                fields[dateFields++] = {value, digits, false};
            }
            afterTimeSep = false;
            continue;
        }
        if (s.starts_with(timeSep) || c == L':') {
            afterTimeSep = true;
            s.remove_prefix(s.starts_with(timeSep) ? timeSep.size() : 1);
            continue;
        }
        if (c == L'/' || c == L'-' || c == L'.' || c == L',' || IsBlank(c)) {
            s.remove_prefix(1);
            continue;
        }
        // The day-period marker: the locale's, or AM/PM, A/P in any case.
        std::size_t n = 0;
        while (n < s.size() && !(s[n] >= L'0' && s[n] <= L'9') && !IsBlank(s[n]))
            ++n;
        const std::wstring_view word = s.substr(0, n);
        // A second marker, or one before any time number, is an error. "5 PM" fails here, because
        // without a separator the 5 was stored as a date number.
        RETURN_HR_IF(DISP_E_TYPEMISMATCH, marker != 0 || timeFields == 0);
        if (kavo::EqualsNoCase(word, am) || kavo::EqualsNoCase(word, L"AM") || kavo::EqualsNoCase(word, L"A"))
            marker = 1;
        else if (kavo::EqualsNoCase(word, pm) || kavo::EqualsNoCase(word, L"PM") || kavo::EqualsNoCase(word, L"P"))
            marker = 2;
        else
            return DISP_E_TYPEMISMATCH;
        s.remove_prefix(n);
    }
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, dateFields == 0 && timeFields == 0);
    // A partial date such as "3/4" is refused instead of being completed with a guessed year.
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, dateFields != 0 && dateFields != 3);
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, timeFields == 1 && marker == 0);

    SYSTEMTIME t{};
    // A time without a date keeps day 0, 30 December 1899, so the result is just the fraction of
    // the day.
    t.wYear = 1899;
    t.wMonth = 12;
    t.wDay = 30;
    if (dateFields == 3) {
        // The locale's order of the fields, from its short-date picture.
        const std::size_t dPos = picture.find(L'd'), mPos = picture.find(L'M'), yPos = picture.find(L'y');
        int order[3] = {1, 0, 2}; // M d y: index of the field holding day, month, year
        // A first number of three or more digits is taken as the year, and the order is then year,
        // month, day whatever the locale's picture says.
        if (fields[0].digits > 2) {
            order[0] = 2, order[1] = 1, order[2] = 0;
        } else if (dPos != std::wstring::npos && mPos != std::wstring::npos && yPos != std::wstring::npos) {
            // A field's index is the number of fields that come before it in the picture. For
            // "M/d/yyyy" the positions of d, M and y are 2, 0 and 4, giving order 1, 0, 2: the day
            // is the second number read, the month the first.
            const std::size_t pos[3] = {dPos, mPos, yPos};
            for (int field = 0; field < 3; ++field) {
                int rank = 0;
                for (int other = 0; other < 3; ++other)
                    rank += pos[other] < pos[field];
                order[field] = rank;
            }
        }
        long year = fields[order[2]].value;
        // Years of one or two digits fall between 1930 and 2029: 29 becomes 2029 and 30 becomes
        // 1930.
        if (fields[order[2]].digits <= 2)
            year += year < 30 ? 2000 : 1900;
        const long month = fields[order[1]].value, day = fields[order[0]].value;
        // The month is checked before DaysInMonth is called with it, and the conditions must stay
        // in that order.
        RETURN_HR_IF(DISP_E_TYPEMISMATCH, year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
                                              day > static_cast<long>(civil::DaysInMonth(year, static_cast<unsigned>(month))));
        t.wYear = static_cast<WORD>(year);
        t.wMonth = static_cast<WORD>(month);
        t.wDay = static_cast<WORD>(day);
    }
    long hour = timeFields > 0 ? fields[3].value : 0;
    const long minute = timeFields > 1 ? fields[4].value : 0;
    const long second = timeFields > 2 ? fields[5].value : 0;
    if (marker) {
        RETURN_HR_IF(DISP_E_TYPEMISMATCH, hour < 1 || hour > 12);
        // Taking the hour modulo 12 first makes 12 AM hour 0 and 12 PM hour 12, while 5 PM becomes
        // 17.
        hour = hour % 12 + (marker == 2 ? 12 : 0);
    }
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, hour > 23 || minute > 59 || second > 59);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    // out is written by this call alone, after the checks above have passed.
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, !SystemTimeToVariantTime(&t, &out));
    return S_OK;
}

// ---------------------------------------------------------------------------
// Reading and writing the scalar members.

bool IsIntegerType(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
        return true;
    default:
        return false;
    }
}

bool IsNumericType(VARTYPE vt)
{
    return IsIntegerType(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_CY || vt == VT_DATE || vt == VT_BOOL;
}

struct IntRange {
    VARTYPE vt;
    Int min;
    Int max;
};

// Held as 128-bit bounds, so signed and unsigned 64-bit limits can be compared with a value
// without conversion trouble.
constexpr IntRange kIntRanges[] = {
    {VT_I1, -128, 127},
    {VT_I2, -32768, 32767},
    {VT_I4, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()},
    {VT_INT, std::numeric_limits<INT>::min(), std::numeric_limits<INT>::max()},
    {VT_I8, std::numeric_limits<LONGLONG>::min(), std::numeric_limits<LONGLONG>::max()},
    {VT_UI1, 0, 255},
    {VT_UI2, 0, 65535},
    {VT_UI4, 0, std::numeric_limits<ULONG>::max()},
    {VT_UINT, 0, std::numeric_limits<UINT>::max()},
    {VT_UI8, 0, std::numeric_limits<ULONGLONG>::max()},
};

const IntRange* RangeOf(VARTYPE vt)
{
    for (const IntRange& r : kIntRanges)
        if (r.vt == vt)
            return &r;
    return nullptr;
}

// Widens a scalar member without loss. Types not listed give the integer 0, so Convert checks for
// VT_EMPTY or a numeric type before it calls this.
Number NumberOf(const VARIANT& v)
{
    Number n;
    switch (v.vt) {
    case VT_I1: n.integer = v.cVal; break;
    case VT_I2: n.integer = v.iVal; break;
    case VT_I4: n.integer = v.lVal; break;
    case VT_INT: n.integer = v.intVal; break;
    case VT_I8: n.integer = v.llVal; break;
    case VT_UI1: n.integer = v.bVal; break;
    case VT_UI2: n.integer = v.uiVal; break;
    case VT_UI4: n.integer = v.ulVal; break;
    case VT_UINT: n.integer = v.uintVal; break;
    case VT_UI8: n.integer = v.ullVal; break;
    // Any nonzero boolean counts as -1, whatever bits it holds.
    case VT_BOOL: n.integer = v.boolVal ? -1 : 0; break;
    case VT_EMPTY: n.integer = 0; break;
    case VT_R4: n.kind = Number::Real; n.real = v.fltVal; break;
    case VT_R8: n.kind = Number::Real; n.real = v.dblVal; break;
    case VT_DATE: n.kind = Number::Real; n.real = v.date; break;
    case VT_CY: n.kind = Number::Currency; n.scaled = v.cyVal.int64; break;
    default: break;
    }
    return n;
}

HRESULT StoreInteger(Int value, VARTYPE vt, VARIANT& out)
{
    const IntRange* range = RangeOf(vt);
    RETURN_HR_IF(DISP_E_BADVARTYPE, !range);
    // The range is checked before out is touched, so on overflow the result variant stays as it
    // was.
    RETURN_HR_IF(DISP_E_OVERFLOW, value < range->min || value > range->max);
    out.vt = vt;
    switch (vt) {
    case VT_I1: out.cVal = static_cast<signed char>(value); break;
    case VT_I2: out.iVal = static_cast<SHORT>(value); break;
    case VT_I4: out.lVal = static_cast<LONG>(value); break;
    case VT_INT: out.intVal = static_cast<INT>(value); break;
    case VT_I8: out.llVal = static_cast<LONGLONG>(value); break;
    case VT_UI1: out.bVal = static_cast<BYTE>(value); break;
    case VT_UI2: out.uiVal = static_cast<USHORT>(value); break;
    case VT_UI4: out.ulVal = static_cast<ULONG>(value); break;
    case VT_UINT: out.uintVal = static_cast<UINT>(value); break;
    case VT_UI8: out.ullVal = static_cast<ULONGLONG>(value); break;
    default: break;
    }
    return S_OK;
}

HRESULT StoreNumber(const Number& n, VARTYPE vt, VARIANT& out)
{
    if (IsIntegerType(vt)) {
        Int value = 0;
        // Rounding comes before the range check: 254.5 goes to 254 and fits VT_UI1, while 255.5
        // goes to 256 and overflows.
        RETURN_HR_IF(DISP_E_OVERFLOW, !ToInt(n, value));
        return StoreInteger(value, vt, out);
    }
    switch (vt) {
    case VT_BOOL:
        out.vt = VT_BOOL;
        // Tested without rounding, so 0.4 and a currency amount of 0.0001 are both true.
        out.boolVal = (n.kind == Number::Integer ? n.integer != 0
                       : n.kind == Number::Currency ? n.scaled != 0
                                                    : n.real != 0.0)
                          ? VARIANT_TRUE
                          : VARIANT_FALSE;
        return S_OK;
    case VT_R4: {
        const double x = ToDouble(n);
        // Just finite values can overflow here; an infinity or NaN is passed on to the float as it
        // is.
        RETURN_HR_IF(DISP_E_OVERFLOW, std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max());
        out.vt = VT_R4;
        out.fltVal = static_cast<float>(x);
        return S_OK;
    }
    case VT_R8:
        out.vt = VT_R8;
        out.dblVal = ToDouble(n);
        return S_OK;
    case VT_DATE: {
        const double x = ToDouble(n);
        RETURN_HR_IF(DISP_E_OVERFLOW, !InDateRange(x));
        out.vt = VT_DATE;
        out.date = x;
        return S_OK;
    }
    case VT_CY: {
        LONGLONG scaled = 0;
        RETURN_HR_IF(DISP_E_OVERFLOW, !ToCurrency(n, scaled));
        out.vt = VT_CY;
        out.cyVal.int64 = scaled;
        return S_OK;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
}

HRESULT ToText(const VARIANT& v, LCID lcid, USHORT flags, std::wstring& out)
{
    const NumberTexts locale(lcid);
    // Null, error and interface values reach the default branch and fail as type mismatches; an
    // empty variant gives an empty text.
    switch (v.vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_BOOL:
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            out = v.boolVal ? L"True" : L"False";
        else
            out = v.boolVal ? L"-1" : L"0";
        return S_OK;
    // Seven digits hide the noise that widening a float to double brings in: 0.1 stays "0.1",
    // while 15 digits would show 0.100000001490116.
    case VT_R4: out = RealText(v.fltVal, 7, locale); return S_OK;
    case VT_R8: out = RealText(v.dblVal, 15, locale); return S_OK;
    case VT_CY: out = CurrencyText(v.cyVal.int64, locale); return S_OK;
    case VT_DATE: return DateText(v.date, lcid, out);
    default:
        if (IsIntegerType(v.vt)) {
            out = IntText(NumberOf(v).integer, locale);
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT FromText(std::wstring_view text, LCID lcid, VARTYPE vt, VARIANT& out)
{
    // The words are tried first; any other text is read as a number below, so "2" is true and "0"
    // is false.
    if (vt == VT_BOOL) {
        const std::wstring_view word = Trim(text);
        if (kavo::EqualsNoCase(word, L"True") || kavo::EqualsNoCase(word, L"False")) {
            out.vt = VT_BOOL;
            out.boolVal = kavo::EqualsNoCase(word, L"True") ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    if (vt == VT_DATE) {
        DATE date = 0;
        RETURN_IF_FAILED(DateFromText(text, lcid, date));
        out.vt = VT_DATE;
        out.date = date;
        return S_OK;
    }
    Number n;
    RETURN_IF_FAILED(NumberFromText(text, lcid, vt, n));
    return StoreNumber(n, vt, out);
}

// The value a VT_BYREF variant points at, as a plain variant that shares
// the pointed-at BSTR (never cleared).
HRESULT Dereference(const VARIANT& src, VARIANT& out)
{
    const VARTYPE base = src.vt & VT_TYPEMASK;
    RETURN_HR_IF(DISP_E_BADVARTYPE, (src.vt & VT_ARRAY) || !src.byref);
    std::size_t size = 0;
    // The size has to match the pointed-at type exactly, since that many bytes are read from the
    // caller's storage. References to interfaces, decimals and other types are refused.
    switch (base) {
    case VT_I1: case VT_UI1: size = 1; break;
    case VT_I2: case VT_UI2: case VT_BOOL: size = 2; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: size = 4; break;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: size = 8; break;
    case VT_BSTR: size = sizeof(BSTR); break;
    default: return DISP_E_BADVARTYPE;
    }
    VariantInit(&out);
    // The members of the union start at the same address, so copying to the start of llVal fills
    // whichever member base selects.
    std::memcpy(&out.llVal, src.byref, size);
    out.vt = base;
    return S_OK;
}

// Expects out to be initialised, because VariantCopy clears it before writing. References are
// resolved by calling itself with the plain value, so the checks below see by-value sources.
HRESULT Convert(const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt, VARIANT& out)
{
    if (src.vt == (VT_BYREF | VT_VARIANT)) {
        // One level only, as the runtime does: no chains of references.
        RETURN_HR_IF(DISP_E_BADVARTYPE, !src.pvarVal || (src.pvarVal->vt & VT_BYREF));
        return Convert(*src.pvarVal, lcid, flags, vt, out);
    }
    if (src.vt & VT_BYREF) {
        // Must not be cleared here: a BSTR in it still belongs to the storage that src points at.
        VARIANT plain;
        RETURN_IF_FAILED(Dereference(src, plain));
        return Convert(plain, lcid, flags, vt, out);
    }
    RETURN_HR_IF(DISP_E_BADVARTYPE, (vt & (VT_BYREF | VT_ARRAY)) != 0);
    // Converting to VT_EMPTY succeeds from any by-value source and leaves out as the caller
    // initialised it.
    if (vt == VT_EMPTY)
        return S_OK;
    // Equal types are copied in full, without rounding or parsing, so types that have no
    // conversion, such as VT_DECIMAL, still work here.
    if (src.vt == vt)
        return VariantCopy(&out, &src);
    const bool sourceKnown = src.vt == VT_EMPTY || src.vt == VT_NULL || src.vt == VT_BSTR || src.vt == VT_ERROR ||
                             src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH || IsNumericType(src.vt);
    // Separates two errors: a type this code does not handle is a bad type, while a known one
    // without a conversion, such as VT_NULL to a number, is a type mismatch further down.
    RETURN_HR_IF(DISP_E_BADVARTYPE, !sourceKnown);
    if (vt == VT_BSTR) {
        std::wstring text;
        RETURN_IF_FAILED(ToText(src, lcid, flags, text));
        out.vt = VT_BSTR;
        out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        RETURN_HR_IF(E_OUTOFMEMORY, !out.bstrVal);
        return S_OK;
    }
    const bool targetKnown = vt == VT_NULL || vt == VT_ERROR || vt == VT_UNKNOWN || vt == VT_DISPATCH ||
                             IsNumericType(vt);
    RETURN_HR_IF(DISP_E_BADVARTYPE, !targetKnown);
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, !IsNumericType(vt));
    // A null BSTR is read as empty text, which fails as a type mismatch for each target that gets
    // this far.
    if (src.vt == VT_BSTR)
        return FromText(std::wstring_view(src.bstrVal ? src.bstrVal : L"", SysStringLen(src.bstrVal)), lcid, vt, out);
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, src.vt != VT_EMPTY && !IsNumericType(src.vt));
    return StoreNumber(NumberOf(src), vt, out);
}

} // namespace

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, dest);
    RETURN_HR_IF_NULL(E_INVALIDARG, src);
    return kavo::Boundary([&]() -> HRESULT {
        // Kept apart from dest, so a failed conversion leaves dest unchanged and src can still be
        // read when both are the same variant. On success its contents pass to dest by plain
        // assignment, so it must not be cleared afterwards.
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = Convert(*src, lcid, flags, vt, result);
        if (FAILED(hr)) {
            VariantClear(&result);
            return hr;
        }
        VariantClear(dest); // may free src's contents when dest is src: the result is already made
        *dest = result;
        return S_OK;
    });
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt)
{
    return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}

INT VariantTimeToSystemTime(DATE time, SYSTEMTIME* out)
{
    if (!out || !InDateRange(time))
        return FALSE;
    // The whole part is a signed day and the fraction a time counted forward within that day, even
    // for negative dates: -1.25 is day -1, 29 December 1899, at 06:00.
    double day = std::trunc(time);
    const double fraction = std::fabs(time - day);
    long long seconds = std::llround(fraction * 86400.0);
    // Rounding to whole seconds can reach a full day: 1.999999 gives 86400 seconds and becomes
    // midnight of day 2.
    if (seconds >= 86400) { // rounds up into the next calendar day
        seconds -= 86400;
        day += 1;
    }
    const auto days = static_cast<std::int64_t>(day) + civil::kVariantEpoch;
    const civil::YearMonthDay ymd = civil::CivilFromDays(days);
    // Checked again because the carry above can step past 31 December 9999, even though the input
    // was in range.
    if (ymd.year < 100 || ymd.year > 9999)
        return FALSE;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(ymd.year);
    t.wMonth = static_cast<WORD>(ymd.month);
    t.wDay = static_cast<WORD>(ymd.day);
    t.wDayOfWeek = static_cast<WORD>(civil::Weekday(days));
    t.wHour = static_cast<WORD>(seconds / 3600);
    t.wMinute = static_cast<WORD>(seconds / 60 % 60);
    t.wSecond = static_cast<WORD>(seconds % 60);
    *out = t;
    return TRUE;
}

INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* out)
{
    // Refuses null pointers and out-of-range fields before out is written. The weekday is ignored,
    // as the date alone decides it.
    if (!time || !out)
        return FALSE;
    const SYSTEMTIME& t = *time;
    if (t.wYear < 100 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > civil::DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999)
        return FALSE;
    const double days = static_cast<double>(civil::DaysFromCivil(t.wYear, t.wMonth, t.wDay) - civil::kVariantEpoch);
    // The time is a fraction of a day that points away from zero. For days before day 0 it is
    // subtracted, so 29 December 1899 at 06:00 is -1 - 0.25 = -1.25, which VariantTimeToSystemTime
    // reads back as the same moment.
    const double fraction = (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0) / 86400.0;
    *out = days >= 0 ? days + fraction : days - fraction;
    return TRUE;
}
