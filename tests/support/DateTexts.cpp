/*
 * Produces a variant date's text along two separate routes, so that a test can compare either with
 * the text under test. IcuCalendarText turns the date into ICU milliseconds and lets Format
 * prepare the locale's own pattern. LocaleDateText goes through SYSTEMTIME and the locale's name
 * instead. Neither route applies a local time zone.
 */
#include "support/DateTexts.h"

#include "com/locale.h"
#include "com/variant_convert.h"

#include <gtest/gtest.h>

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace kavo::testing {
namespace {

// With fullYear, every year in full, with three digits at least.
std::unique_ptr<icu::SimpleDateFormat> Format(icu::DateFormat* made, bool fullYear)
{
    std::unique_ptr<icu::SimpleDateFormat> format(dynamic_cast<icu::SimpleDateFormat*>(made));
    if (fullYear) {
        icu::UnicodeString pattern;
        format->toPattern(pattern);
        // A pass halves each run of "y", so "yyyy" becomes "yy" and then "y". The step after the
        // loop can then widen it to "yyy" whatever the locale's pattern had.
        while (pattern.indexOf(u"yy") >= 0)
            pattern.findAndReplace(u"yy", u"y");
        pattern.findAndReplace(u"y", u"yyy");
        format->applyPattern(pattern);
    }
    // The caller's milliseconds carry no zone offset, so any other zone would shift the hour and
    // perhaps the day.
    format->setTimeZone(*icu::TimeZone::getGMT());
    return format;
}

} // namespace

std::wstring IcuCalendarText(const char* locale, DATE date, bool withDate, bool withTime)
{
    const icu::Locale where(locale);
    const double day = std::trunc(date);
    // The fraction of a variant date counts forward from its day even below zero: -1.25 is day -1
    // at 06:00, 0.25 * 86400 = 21600 seconds.
    const double seconds = std::round(std::fabs(date - day) * 86400.0);
    // 25569 is the variant day of 1 January 1970, so 25569.5 gives 43200000 ms.
    const UDate when = ((day - 25569.0) * 86400.0 + seconds) * 1000.0;
    icu::UnicodeString text;
    if (withDate)
        Format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, where), true)->format(when, text);
    if (withDate && withTime)
        text.append(u' ');
    if (withTime)
        Format(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, where), false)->format(when, text);
    std::wstring out;
    for (int32_t i = 0; i < text.length(); ++i)
        out.push_back(static_cast<wchar_t>(text.charAt(i)));
    return out;
}

std::wstring LocaleDateText(LCID locale, DATE date, bool withDate, bool withTime)
{
    SYSTEMTIME t{};
    EXPECT_TRUE(VariantTimeToSystemTime(date, &t));
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0);
    wchar_t day[100] = {}, clock[100] = {};
    GetDateFormatEx(name, 0, &t, nullptr, day, 100, nullptr);
    GetTimeFormatEx(name, 0, &t, nullptr, clock, 100);
    std::wstring text = withDate ? day : L"";
    if (withDate && withTime)
        text += L' ';
    return withTime ? text + clock : text;
}

} // namespace kavo::testing
