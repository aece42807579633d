/*
 * Checks the thread's locale and the conversions between DATE values and texts. Dates are written
 * with VarBstrFromDate and compared with texts built by the support helpers, then read back with
 * VarDateFromStr, in the Gregorian, Hijri and Thai calendars. A DATE counts days from 1899-12-30,
 * with the time of day as its fraction. The last tests cover flags that drop the date or the time,
 * and input that must be refused.
 */
#include "com/dates.h"

#include "com/bstr.h"
#include "com/locale.h"
#include "support/DateTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using kavo::testing::IcuCalendarText;
using kavo::testing::LocaleDateText;

constexpr LCID kArabicSaudi = 1025;
constexpr LCID kThai = 1054;
constexpr LCID kGerman = 0x0407;
constexpr LCID kEnglishUS = 0x0409;

// VarBstrFromDate as a wide string ("<failed>" on failure).
std::wstring TextOf(DATE date, LCID locale, ULONG flags)
{
    BSTR text = nullptr;
    if (FAILED(VarBstrFromDate(date, locale, flags, &text)))
        return L"<failed>";
    // The length comes from the string itself, not from a search for the terminator, so a
    // character 0 inside the text would show up in a comparison.
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}

TEST(ThreadLocale, FollowsTheUserDefaultUntilTheThreadSetsOne)
{
    EXPECT_EQ(GetUserDefaultLCID(), GetThreadLocale());
    ASSERT_TRUE(SetThreadLocale(kThai));
    EXPECT_EQ(kThai, GetThreadLocale());
    LCID seenElsewhere = 0;
    // The setting belongs to one thread: a new thread sees the user default although this one has
    // set Thai. The join comes before the result is read, so the two threads do not race for it.
    std::thread([&] { seenElsewhere = GetThreadLocale(); }).join();
    EXPECT_EQ(GetUserDefaultLCID(), seenElsewhere);
    // Locale 0 is refused, and the Thai setting from before stays in force.
    EXPECT_FALSE(SetThreadLocale(0));
    EXPECT_EQ(kThai, GetThreadLocale());
    // Gives up the thread's own setting, which also keeps Thai from leaking into later tests on
    // this thread.
    ASSERT_TRUE(SetThreadLocale(LOCALE_USER_DEFAULT));
    EXPECT_EQ(GetUserDefaultLCID(), GetThreadLocale());
}

TEST(VarBstrFromDate, GregorianTextsAreTheLocalesShortDateAndTime)
{
    struct Case {
        DATE date;
        ULONG flags;
        bool withDate, withTime;
    };
    const Case cases[] = {
        {45000.25, 0, true, true},
        {45000.0, 0, true, false},   // midnight: the date alone
        {0.25, 0, false, true},      // day 0: the time alone
        {45000.25, VAR_DATEVALUEONLY, true, false},
        {45000.25, VAR_TIMEVALUEONLY, false, true},
    };
    for (const LCID lcid : {kEnglishUS, kGerman}) {
        for (const Case& c : cases) {
            EXPECT_EQ(LocaleDateText(lcid, c.date, c.withDate, c.withTime), TextOf(c.date, lcid, c.flags))
                << lcid << " " << c.date << " " << c.flags;
        }
    }
    // Fixed texts back up the loop above, whose expected values come from a helper.
    EXPECT_EQ(L"3/15/2023 6:00:00 AM", TextOf(45000.25, kEnglishUS, 0));
    EXPECT_EQ(L"03/15/2023 06:00:00", TextOf(45000.25, LOCALE_INVARIANT, 0));
    // 2958465 is the last day a DATE can hold; the refusal test tries the day after it.
    EXPECT_EQ(L"12/31/9999", TextOf(2958465.0, LOCALE_INVARIANT, 0));
}

TEST(VarBstrFromDate, CalendarTextsAreIcusAndReadBack)
{
    struct Calendar {
        LCID lcid;
        ULONG flag;
        const char* icu;
        const wchar_t* year; // of 2023-03-15 in that calendar
    };
    // The year proves that the calendar was really switched: 2023 is 2566 in the Thai calendar,
    // 543 years on, and 1444 in the Hijri one, written in Arabic-Indic digits.
    const Calendar calendars[] = {
        {kArabicSaudi, VAR_CALENDAR_HIJRI, "ar_SA@calendar=islamic-civil", L"\u0661\u0664\u0664\u0664"},
        {kThai, VAR_CALENDAR_THAI, "th_TH@calendar=buddhist", L"2566"},
    };
    // -459049.0 (643-03-01) falls in Hijri year 22 and -465000.0 in year 4:
    // years below 100 read back as themselves, not as years of this century.
    const DATE dates[] = {45000.0,   45000.25,  45000.5 + 1.0 / 86400.0, -109205.5, -657434.5,
                          36526.75,  2958465.0, -459049.0,               -459049.5, -465000.0};
    for (const Calendar& calendar : calendars) {
        EXPECT_NE(std::wstring::npos, TextOf(45000.0, calendar.lcid, calendar.flag).find(calendar.year));
        for (const DATE date : dates) {
            // A date without a fraction is written without a time, so the expected text leaves it
            // out too. For negative dates the fraction still counts forward within the day:
            // -459049.5 is noon of day -459049, not of the day before.
            const bool whole = date == static_cast<double>(static_cast<long long>(date));
            const std::wstring text = TextOf(date, calendar.lcid, calendar.flag);
            EXPECT_EQ(IcuCalendarText(calendar.icu, date, true, !whole), text) << calendar.icu << " " << date;
            DATE read = 0.0;
            ASSERT_EQ(S_OK, VarDateFromStr(text.c_str(), calendar.lcid, calendar.flag, &read)) << date;
            // Writing and reading must cancel out, for dates before day 0 as well.
            EXPECT_NEAR(date, read, 1e-9) << calendar.icu << " " << date;
        }
        // The time alone reads back as a time of day 0.
        const std::wstring time = TextOf(0.75, calendar.lcid, calendar.flag | VAR_TIMEVALUEONLY);
        EXPECT_EQ(IcuCalendarText(calendar.icu, 0.75, false, true), time);
        DATE read = 0.0;
        ASSERT_EQ(S_OK, VarDateFromStr(time.c_str(), calendar.lcid, calendar.flag, &read));
        EXPECT_NEAR(0.75, read, 1e-9);
    }
}

TEST(VarDateFromStr, ReadsGregorianTextsAndKeepsWhatTheFlagsAsk)
{
    DATE read = 0.0;
    // Spaces around the text are passed over.
    ASSERT_EQ(S_OK, VarDateFromStr(L" 15.03.2023 06:00:00 ", kGerman, 0, &read));
    EXPECT_DOUBLE_EQ(45000.25, read);
    // The text holds both date and time; the flag drops the 0.25 of 06:00 here, and the 45000 days
    // in the next call.
    ASSERT_EQ(S_OK, VarDateFromStr(L"03/15/2023 06:00:00", LOCALE_INVARIANT, VAR_DATEVALUEONLY, &read));
    EXPECT_DOUBLE_EQ(45000.0, read);
    ASSERT_EQ(S_OK, VarDateFromStr(L"3/15/2023 6:00:00 AM", kEnglishUS, VAR_TIMEVALUEONLY, &read));
    EXPECT_DOUBLE_EQ(0.25, read);
    // A Hijri text without its era marker is read too.
    ASSERT_EQ(S_OK, VarDateFromStr(L"22/8/1444", kArabicSaudi, VAR_CALENDAR_HIJRI, &read));
    EXPECT_DOUBLE_EQ(45000.0, read);
}

TEST(VarDateFromStr, RefusesWhatIsNoDate)
{
    // A value that none of the calls would give by chance. It is checked further down to show that
    // refused texts leave the result untouched.
    DATE read = 7.0;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VarDateFromStr(L"", kEnglishUS, 0, &read));
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VarDateFromStr(L"tomorrow", kEnglishUS, 0, &read));
    // Without the last word this would be a valid Thai date, so text left over after a date is
    // enough for refusal.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VarDateFromStr(L"15/3/2566 junk", kThai, VAR_CALENDAR_THAI, &read));
    // Fields are not rolled over into a date: no day 2023, no 30 February.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VarDateFromStr(L"2023-03-15", kThai, VAR_CALENDAR_THAI, &read));
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VarDateFromStr(L"30/2/2566", kThai, VAR_CALENDAR_THAI, &read));
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VarDateFromStr(L"2/30/2023", kEnglishUS, 0, &read));
    EXPECT_EQ(7.0, read);
    EXPECT_EQ(E_INVALIDARG, VarDateFromStr(nullptr, kEnglishUS, 0, &read));
    EXPECT_EQ(E_INVALIDARG, VarDateFromStr(L"1/1/2000", kEnglishUS, 0, nullptr));
    EXPECT_EQ(E_INVALIDARG, VarBstrFromDate(45000.0, kEnglishUS, 0, nullptr));
    // One day past 9999-12-31. The limit is that of the DATE type and holds in the Thai calendar
    // too.
    EXPECT_EQ(L"<failed>", TextOf(2958466.0, kThai, VAR_CALENDAR_THAI));
    // One day before -657434, which is 0100-01-01, the first day of the range.
    EXPECT_EQ(L"<failed>", TextOf(-657435.0, kEnglishUS, 0));
}

} // namespace
