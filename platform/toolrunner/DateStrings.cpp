#include "toolrunner/DateStrings.h"

#include "com/CivilDate.h"
#include "com/locale.h"
#include "com/variant_convert.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

namespace GeoprocessingUtil {
namespace {

constexpr int kTextRoom = 100;

// A text being read from its start.
struct Reader {
    std::wstring_view rest;

    bool AtEnd() const { return rest.empty(); }
    bool Take(wchar_t c)
    {
        if (rest.empty() || rest.front() != c)
            return false;
        rest.remove_prefix(1);
        return true;
    }
    // Between least and most decimal digits.
    bool Number(std::size_t least, std::size_t most, int& value)
    {
        std::size_t n = 0;
        int read = 0;
        while (n < most && n < rest.size() && rest[n] >= L'0' && rest[n] <= L'9')
            read = read * 10 + (rest[n++] - L'0');
        if (n < least)
            return false;
        rest.remove_prefix(n);
        value = read;
        return true;
    }
};

std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t'))
        s.remove_suffix(1);
    return s;
}

// The calendar time a text gives.
struct Parts {
    SYSTEMTIME time{};
};

bool Valid(SYSTEMTIME& t)
{
    DATE check = 0.0;
    return SystemTimeToVariantTime(&t, &check) != FALSE;
}

// hh:mm[:ss[.fff]], the fraction to the millisecond.
bool ReadClock(Reader& r, SYSTEMTIME& t)
{
    int hour = 0, minute = 0, second = 0;
    if (!r.Number(2, 2, hour) || !r.Take(L':') || !r.Number(2, 2, minute))
        return false;
    if (r.Take(L':')) {
        if (!r.Number(2, 2, second))
            return false;
        if (r.Take(L'.') || r.Take(L',')) {
            double fraction = 0.0, scale = 0.1;
            std::size_t digits = 0;
            while (!r.AtEnd() && r.rest.front() >= L'0' && r.rest.front() <= L'9') {
                fraction += (r.rest.front() - L'0') * scale;
                scale /= 10.0;
                r.rest.remove_prefix(1);
                ++digits;
            }
            if (digits == 0)
                return false;
            t.wMilliseconds = static_cast<WORD>(std::min(999.0, std::floor(fraction * 1000.0)));
        }
    }
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return true;
}

// "Z", or a sign, two digits of hours and optionally two of minutes: the
// zone's offset from UTC in minutes.
bool ReadZone(Reader& r, int& offsetMinutes)
{
    offsetMinutes = 0;
    if (r.Take(L'Z'))
        return true;
    int sign = 1;
    if (r.Take(L'-'))
        sign = -1;
    else if (!r.Take(L'+'))
        return false;
    int hours = 0, minutes = 0;
    if (!r.Number(2, 2, hours) || hours > 23)
        return false;
    if (!r.AtEnd()) {
        r.Take(L':');
        if (!r.Number(2, 2, minutes) || minutes >= 60)
            return false;
    }
    offsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

// The calendar time given at a zone's offset as the local time of the same
// instant, the fraction of a second kept; false when the local time cannot
// be had.
bool ToLocalTime(SYSTEMTIME& t, int offsetMinutes)
{
    const std::int64_t days = civil::DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    const std::time_t instant =
        static_cast<std::time_t>(days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond - offsetMinutes * 60);
    return civil::LocalTime(instant, t);
}

bool ReadIso(std::wstring_view text, Parts& parts)
{
    Reader r{Trim(text)};
    int year = 0, month = 0, day = 0;
    if (!r.Number(4, 4, year) || !r.Take(L'-') || !r.Number(2, 2, month) || !r.Take(L'-') ||
        !r.Number(2, 2, day))
        return false;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    bool zoned = false;
    int offsetMinutes = 0;
    if (!r.AtEnd()) {
        if (!r.Take(L'T') && !r.Take(L' '))
            return false;
        if (!ReadClock(r, t))
            return false;
        zoned = !r.AtEnd();
        if (zoned && !ReadZone(r, offsetMinutes))
            return false;
    }
    if (!r.AtEnd() || !Valid(t))
        return false;
    // A date holds local time: a time given with a zone becomes the local
    // time of that instant.
    if (zoned && (!ToLocalTime(t, offsetMinutes) || !Valid(t)))
        return false;
    parts.time = t;
    return true;
}

// MM/dd/yyyy [HH:mm[:ss]]
bool ReadInvariant(std::wstring_view text, Parts& parts)
{
    Reader r{Trim(text)};
    int month = 0, day = 0, year = 0;
    if (!r.Number(1, 2, month) || !r.Take(L'/') || !r.Number(1, 2, day) || !r.Take(L'/') ||
        !r.Number(4, 4, year))
        return false;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    if (r.Take(L' ')) {
        if (!ReadClock(r, t))
            return false;
    }
    if (!r.AtEnd() || !Valid(t))
        return false;
    parts.time = t;
    return true;
}

std::wstring LocaleText(const SYSTEMTIME& t)
{
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(LOCALE_USER_DEFAULT, locale, LOCALE_NAME_MAX_LENGTH, 0) == 0)
        return {};
    wchar_t date[kTextRoom] = {};
    if (GetDateFormatEx(locale, 0, &t, nullptr, date, kTextRoom, nullptr) == 0)
        return {};
    std::wstring text = date;
    if (t.wHour || t.wMinute || t.wSecond) {
        wchar_t clock[kTextRoom] = {};
        if (GetTimeFormatEx(locale, 0, &t, nullptr, clock, kTextRoom) == 0)
            return {};
        text += L' ';
        text += clock;
    }
    return text;
}

} // namespace

String ISODateStringToDateString(std::wstring_view text)
{
    Parts parts;
    // A fraction of a second has no place in the locale's form: such a text
    // is handed back for DateTimeFromString, which keeps it.
    if (!ReadIso(text, parts) || parts.time.wMilliseconds != 0)
        return String(text);
    std::wstring rewritten = LocaleText(parts.time);
    return rewritten.empty() ? String(text) : String(std::move(rewritten));
}

bool DateTimeFromString(std::wstring_view text, Variant& value, LONG fieldType)
{
    if (fieldType != kFieldTypeDate)
        return false;
    Parts parts;
    if (!ReadIso(text, parts) && !ReadInvariant(text, parts))
        return false;
    DATE date = 0.0;
    if (!SystemTimeToVariantTime(&parts.time, &date))
        return false;
    value = Variant::FromDate(date);
    return true;
}

} // namespace GeoprocessingUtil
