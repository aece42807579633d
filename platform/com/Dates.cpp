#include "com/dates.h"

#include "com/CivilDate.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "com/loader.h"
#include "com/variant_convert.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Variant dates lie strictly between these: 1 January 100 to the end of
// 31 December 9999.
constexpr double kMinDate = -657435.0;
constexpr double kMaxDate = 2958466.0;
constexpr double kMillisecondsPerDay = 86400000.0;
constexpr long long kSecondsPerDay = 86400;
constexpr int kTextRoom = 128;

thread_local LCID t_threadLocale = 0; // 0: the user's default

bool InDateRange(double date) { return date > kMinDate && date < kMaxDate; }

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x00A0 || c == 0x202F; }

std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::wstring LocaleName(LCID lcid)
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    return LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) > 0 ? std::wstring(name) : std::wstring();
}

// A variant date as a day count and the seconds of its day, rounded to the
// second (the fraction of a negative date is the time of its day too).
struct DayAndSeconds {
    long long day;
    long long seconds;
};

DayAndSeconds Split(DATE date)
{
    double day = std::trunc(date);
    long long seconds = std::llround(std::fabs(date - day) * static_cast<double>(kSecondsPerDay));
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        day += 1;
    }
    return {static_cast<long long>(day), seconds};
}

DATE Join(long long day, long long seconds)
{
    const double fraction = static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay);
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

// ---------------------------------------------------------------------------
// Gregorian texts: the locale's pictures.

HRESULT GregorianText(DATE date, LCID lcid, bool showDate, bool showTime, std::wstring& out)
{
    SYSTEMTIME t{};
    RETURN_HR_IF(E_INVALIDARG, !VariantTimeToSystemTime(date, &t));
    const std::wstring name = LocaleName(lcid);
    wchar_t dateText[kTextRoom] = L"";
    wchar_t timeText[kTextRoom] = L"";
    if (showDate)
        RETURN_HR_IF(E_FAIL, !GetDateFormatEx(name.c_str(), 0, &t, nullptr, dateText, kTextRoom, nullptr));
    if (showTime)
        RETURN_HR_IF(E_FAIL, !GetTimeFormatEx(name.c_str(), 0, &t, nullptr, timeText, kTextRoom));
    out = dateText;
    if (showDate && showTime)
        out += L' ';
    out += timeText;
    return S_OK;
}

HRESULT GregorianDate(std::wstring_view text, LCID lcid, DATE& out)
{
    const std::wstring copy(text);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocStringLen(copy.data(), static_cast<UINT>(copy.size()));
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, source.bstrVal);
    VARIANT read;
    VariantInit(&read);
    const HRESULT hr = VariantChangeTypeEx(&read, &source, lcid, 0, VT_DATE);
    VariantClear(&source);
    RETURN_IF_FAILED(hr);
    out = read.date;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Calendar texts: ICU's formats for the locale in the calendar.

icu::UnicodeString Unicode(std::wstring_view text)
{
    icu::UnicodeString out;
    for (const wchar_t c : text)
        out.append(static_cast<UChar32>(c));
    return out;
}

std::wstring Wide(const icu::UnicodeString& text)
{
    std::wstring out;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        out.push_back(static_cast<wchar_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

// The ICU locale of the identifier with the calendar of the flags.
icu::Locale CalendarLocale(LCID lcid, ULONG flags)
{
    const std::wstring name = LocaleName(lcid);
    std::string tag;
    for (const wchar_t c : name)
        tag.push_back(static_cast<char>(c));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = tag.empty() ? icu::Locale("en_US_POSIX") : icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status))
        locale = icu::Locale("en_US");
    status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", (flags & VAR_CALENDAR_HIJRI) ? "islamic-civil" : "buddhist", status);
    return locale;
}

// The pattern with every unquoted run of the field letter replaced; a run
// replaced by nothing takes the blanks before it along.
icu::UnicodeString ReplaceField(const icu::UnicodeString& pattern, char16_t letter,
                                const icu::UnicodeString& replacement)
{
    icu::UnicodeString out;
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != letter) {
            out.append(c);
            continue;
        }
        while (i + 1 < pattern.length() && pattern.charAt(i + 1) == letter)
            ++i;
        if (replacement.isEmpty())
            while (out.length() > 0 && out.charAt(out.length() - 1) == u' ')
                out.truncate(out.length() - 1);
        out.append(replacement);
    }
    return out;
}

// Every year in full, so that a text reads back to the same year in any
// century; and the pattern without its era.
icu::UnicodeString WholeYears(const icu::UnicodeString& pattern) { return ReplaceField(pattern, u'y', u"y"); }
// Years written with three digits at least: a year below 100 (Hijri years
// 10 to 99) written with two would read back as a two-digit year, in the
// century of today.
icu::UnicodeString WrittenYears(const icu::UnicodeString& pattern) { return ReplaceField(pattern, u'y', u"yyy"); }
icu::UnicodeString WithoutEra(const icu::UnicodeString& pattern) { return ReplaceField(pattern, u'G', u""); }

icu::UnicodeString PatternOf(icu::DateFormat* made)
{
    std::unique_ptr<icu::DateFormat> format(made);
    icu::UnicodeString pattern;
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get()))
        simple->toPattern(pattern);
    return pattern;
}

struct CalendarPatterns {
    icu::UnicodeString date; // short date, years in full
    icu::UnicodeString time; // medium time
};

CalendarPatterns PatternsOf(const icu::Locale& locale)
{
    return {WholeYears(PatternOf(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale))),
            PatternOf(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale))};
}

// A format of the pattern in the locale's calendar, on universal time.
std::unique_ptr<icu::SimpleDateFormat> FormatOf(const icu::UnicodeString& pattern, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    format->setTimeZone(*icu::TimeZone::getGMT());
    // Fields out of their range ("2023" as a day) are refused, not rolled over.
    format->setCalendarLenient(false);
    return format;
}

HRESULT CalendarText(DATE date, LCID lcid, ULONG flags, bool showDate, bool showTime, std::wstring& out)
{
    const DayAndSeconds split = Split(date);
    const double days = static_cast<double>(split.day + civil::kVariantEpoch);
    const UDate when = days * kMillisecondsPerDay + static_cast<double>(split.seconds) * 1000.0;
    const icu::Locale locale = CalendarLocale(lcid, flags);
    const CalendarPatterns patterns = PatternsOf(locale);
    icu::UnicodeString text;
    if (showDate) {
        const auto format = FormatOf(WrittenYears(patterns.date), locale);
        RETURN_HR_IF_NULL(E_FAIL, format);
        format->format(when, text);
    }
    if (showTime) {
        const auto format = FormatOf(patterns.time, locale);
        RETURN_HR_IF_NULL(E_FAIL, format);
        if (showDate)
            text.append(u' ');
        format->format(when, text);
    }
    out = Wide(text);
    return S_OK;
}

// Reads the whole text with the format, its fields within their ranges. A
// year the calendar counts below its era's start (a Hijri date before its
// epoch) is out of range there, so such a text is read leniently too, and
// taken only when it is exactly what the written form (the pattern with
// its years written) gives for the date read.
bool ParseWhole(icu::SimpleDateFormat& format, const icu::SimpleDateFormat& written, const icu::UnicodeString& input,
                UDate& when)
{
    icu::ParsePosition position(0);
    when = format.parse(input, position);
    if (position.getErrorIndex() < 0 && position.getIndex() == input.length())
        return true;
    format.setCalendarLenient(true);
    position = icu::ParsePosition(0);
    when = format.parse(input, position);
    icu::UnicodeString again;
    const bool read = position.getErrorIndex() < 0 && position.getIndex() == input.length() &&
                      written.format(when, again) == input;
    format.setCalendarLenient(false);
    return read;
}

// The text read whole with one of the patterns: the date and the time, the
// date, the time, and the first two without their era.
HRESULT CalendarDate(std::wstring_view text, LCID lcid, ULONG flags, DATE& out)
{
    const icu::Locale locale = CalendarLocale(lcid, flags);
    const CalendarPatterns patterns = PatternsOf(locale);
    const icu::UnicodeString both = patterns.date + u" " + patterns.time;
    struct Candidate {
        icu::UnicodeString pattern;
        bool timeOnly;
    };
    const Candidate candidates[] = {
        {both, false},
        {patterns.date, false},
        {patterns.time, true},
        {WithoutEra(both), false},
        {WithoutEra(patterns.date), false},
    };
    const icu::UnicodeString input = Unicode(text);
    for (const Candidate& candidate : candidates) {
        const auto format = FormatOf(candidate.pattern, locale);
        const auto written = FormatOf(WrittenYears(candidate.pattern), locale);
        if (!format || !written)
            continue;
        UDate when = 0.0;
        if (!ParseWhole(*format, *written, input, when))
            continue;
        const double milliseconds = std::round(when / 1000.0) * 1000.0;
        long long day = static_cast<long long>(std::floor(milliseconds / kMillisecondsPerDay));
        const long long seconds = static_cast<long long>(milliseconds / 1000.0) - day * kSecondsPerDay;
        day = candidate.timeOnly ? 0 : day - civil::kVariantEpoch;
        const DATE date = Join(day, seconds);
        RETURN_HR_IF(DISP_E_OVERFLOW, !InDateRange(date));
        out = date;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

bool HasCalendar(ULONG flags) { return (flags & (VAR_CALENDAR_HIJRI | VAR_CALENDAR_THAI)) != 0; }

} // namespace

extern "C" {

LCID GetThreadLocale()
{
    return t_threadLocale != 0 ? t_threadLocale : GetUserDefaultLCID();
}

BOOL SetThreadLocale(LCID locale)
{
    if (locale == 0 || locale == LOCALE_NEUTRAL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_threadLocale = locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT ? 0 : locale;
    return TRUE;
}

HRESULT VarBstrFromDate(DATE date, LCID locale, ULONG flags, BSTR* out)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, out);
    *out = nullptr;
    RETURN_HR_IF(E_INVALIDARG, !InDateRange(date));
    return kavo::Boundary([&]() -> HRESULT {
        const DayAndSeconds split = Split(date);
        bool showDate = split.day != 0;
        bool showTime = split.day == 0 || split.seconds != 0;
        if (flags & VAR_DATEVALUEONLY) {
            showDate = true;
            showTime = false;
        } else if (flags & VAR_TIMEVALUEONLY) {
            showDate = false;
            showTime = true;
        }
        std::wstring text;
        if (HasCalendar(flags))
            RETURN_IF_FAILED(CalendarText(date, locale, flags, showDate, showTime, text));
        else
            RETURN_IF_FAILED(GregorianText(date, locale, showDate, showTime, text));
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT VarDateFromStr(LPCOLESTR text, LCID locale, ULONG flags, DATE* out)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, text);
    RETURN_HR_IF_NULL(E_INVALIDARG, out);
    return kavo::Boundary([&]() -> HRESULT {
        const std::wstring_view trimmed = Trim(text);
        RETURN_HR_IF(DISP_E_TYPEMISMATCH, trimmed.empty());
        DATE date = 0.0;
        if (HasCalendar(flags))
            RETURN_IF_FAILED(CalendarDate(trimmed, locale, flags, date));
        else
            RETURN_IF_FAILED(GregorianDate(trimmed, locale, date));
        const DayAndSeconds split = Split(date);
        if (flags & VAR_DATEVALUEONLY)
            date = static_cast<double>(split.day);
        else if (flags & VAR_TIMEVALUEONLY)
            date = Join(0, split.seconds);
        *out = date;
        return S_OK;
    });
}

} // extern "C"
