/*
 * Checks the locale functions: single items by LCID or name, the user default, and the formatting
 * of dates and times. Returned lengths count the terminating null, and 0 means failure with the
 * reason in GetLastError. The user default is shared by the whole process, so tests that change it
 * use a fixture that puts it back. The expected texts are fixed values and do not depend on the
 * locale of the host machine.
 */
#include "com/locale.h"

#include "com/loader.h"
#include "oxbase/Locale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The count includes the terminator, so one is taken off: "en-US" returns 6 and gives 5
// characters. A failure becomes a marker text that no item has, which keeps it apart from an empty
// item.
std::wstring Info(LCID lcid, LCTYPE item)
{
    wchar_t buffer[100];
    const int n = GetLocaleInfoW(lcid, item, buffer, 100);
    return n > 0 ? std::wstring(buffer, static_cast<std::size_t>(n - 1)) : L"<failed>";
}

class UserLocale : public ::testing::Test {
protected:
    // Passing 0 restores the built-in default, en-US. It runs even after a failed assertion, so a
    // German default cannot leak into the tests that follow.
    void TearDown() override { SetUserDefaultLocaleForTests(0); }
};

TEST_F(UserLocale, ItemsOfTheSupportedLocales)
{
    struct Case {
        LCID lcid;
        const wchar_t* decimal;
        const wchar_t* thousand;
        const wchar_t* list;
        const wchar_t* name;
        const wchar_t* shortDate;
    };
    // Separators, list sign, name and date picture are checked together, so a locale that mixes
    // data of two languages shows up. The last two rows cover fallback: an unknown LCID answers as
    // en-US, while 0x0807 shares its language part, 0x07, with 0x0407 and answers as de-DE.
    const Case cases[] = {
        {0x0409, L".", L",", L",", L"en-US", L"M/d/yyyy"},
        {0x0407, L",", L".", L";", L"de-DE", L"dd.MM.yyyy"},
        {0x040C, L",", L"\u202F", L";", L"fr-FR", L"dd/MM/yyyy"},
        {0x0410, L",", L".", L";", L"it-IT", L"dd/MM/yyyy"},
        {0x0411, L".", L",", L",", L"ja-JP", L"yyyy/MM/dd"},
        {0x0804, L".", L",", L",", L"zh-CN", L"yyyy/M/d"},
        {0x1234, L".", L",", L",", L"en-US", L"M/d/yyyy"}, // unknown: en-US
        {0x0807, L",", L".", L";", L"de-DE", L"dd.MM.yyyy"}, // another German: by language
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Info(c.lcid, LOCALE_SDECIMAL), c.decimal) << std::hex << c.lcid;
        EXPECT_EQ(Info(c.lcid, LOCALE_STHOUSAND), c.thousand) << std::hex << c.lcid;
        EXPECT_EQ(Info(c.lcid, LOCALE_SLIST), c.list) << std::hex << c.lcid;
        EXPECT_EQ(Info(c.lcid, LOCALE_SNAME), c.name) << std::hex << c.lcid;
        EXPECT_EQ(Info(c.lcid, LOCALE_SSHORTDATE), c.shortDate) << std::hex << c.lcid;
    }
    EXPECT_EQ(Info(0x0409, LOCALE_SNAN), L"NaN");
    EXPECT_EQ(Info(0x0409, LOCALE_SNEGATIVESIGN), L"-");
    EXPECT_EQ(Info(0x0409, LOCALE_STIMEFORMAT), L"h:mm:ss tt");
    EXPECT_EQ(Info(0x0407, LOCALE_STIMEFORMAT), L"HH:mm:ss");
    EXPECT_EQ(Info(0x0409, LOCALE_IDEFAULTANSICODEPAGE), L"1252");
    // This LCID is not in the table above but has data of its own: falling back to en-US would
    // give 1252.
    EXPECT_EQ(Info(0x0419, LOCALE_IDEFAULTANSICODEPAGE), L"1251");
    EXPECT_EQ(Info(LOCALE_INVARIANT, LOCALE_SDECIMAL), L".");
}

TEST_F(UserLocale, TestsSetTheUserDefault)
{
    EXPECT_EQ(KAVOLocale::GetLocale(), 0x0409u);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L".");
    SetUserDefaultLocaleForTests(0x0407);
    EXPECT_EQ(KAVOLocale::GetLocale(), 0x0407u);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L",");
    // The system default stays en-US while the user default is German, so the two must not share
    // one setting.
    EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL), L".");
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    EXPECT_EQ(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 6);
    EXPECT_STREQ(name, L"de-DE");
    SetUserDefaultLocaleForTests(0);
    EXPECT_EQ(KAVOLocale::GetLocale(), 0x0409u);
}

TEST(Locale, BufferRules)
{
    // A null buffer of size 0 asks for the size needed, here five letters and the terminator.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SNAME, nullptr, 0), 6);
    wchar_t small[3];
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SNAME, small, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    wchar_t buffer[10];
    EXPECT_EQ(GetLocaleInfoW(0x0409, 0x7777, buffer, 10), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    DWORD codePage = 0;
    // With LOCALE_RETURN_NUMBER the function writes a DWORD into the buffer instead of digits. The
    // size is still counted in WCHARs, so it is the DWORD's size divided by that of a WCHAR: 1
    // where a WCHAR has four bytes, 2 where it has two.
    EXPECT_GT(GetLocaleInfoW(0x0411, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR)),
              0);
    EXPECT_EQ(codePage, 932u);
}

TEST(Locale, NamesAndIdentifiers)
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    EXPECT_EQ(LCIDToLocaleName(0x040C, name, LOCALE_NAME_MAX_LENGTH, 0), 6);
    EXPECT_STREQ(name, L"fr-FR");
    // Names match without regard to case. An unknown name gives 0, unlike an unknown LCID, which
    // falls back to en-US.
    EXPECT_EQ(LocaleNameToLCID(L"de-de", 0), 0x0407u);
    EXPECT_EQ(LocaleNameToLCID(L"xx-YY", 0), 0u);
    wchar_t decimal[5];
    EXPECT_EQ(GetLocaleInfoEx(L"de-DE", LOCALE_SDECIMAL, decimal, 5), 2);
    EXPECT_STREQ(decimal, L",");
}

TEST(Locale, DateAndTimeTexts)
{
    // The third field is the day of the week, left at 0 for Sunday. The date is a Tuesday and the
    // texts below say so, which means the formatter works the weekday out from the date and
    // ignores the field.
    const SYSTEMTIME t{2024, 1, 0, 2, 15, 4, 5, 0};
    struct Case {
        const wchar_t* locale;
        DWORD dateFlags;
        const wchar_t* picture;
        DWORD timeFlags;
        const wchar_t* date;
        const wchar_t* time;
    };
    // The picture applies to the date only; the time call below passes none and is steered by its
    // flags. Without a picture the locale's own one is used, so the same moment gives "1/2/2024"
    // in en-US and "02.01.2024" in de-DE.
    const Case cases[] = {
        {L"en-US", 0, nullptr, 0, L"1/2/2024", L"3:04:05 PM"},
        {L"de-DE", 0, nullptr, 0, L"02.01.2024", L"15:04:05"},
        {L"en-US", DATE_LONGDATE, nullptr, TIME_NOSECONDS, L"Tuesday, January 2, 2024", L"3:04 PM"},
        {L"en-US", 0, L"yyyy-MM-dd 'at' ddd", TIME_NOTIMEMARKER, L"2024-01-02 at Tue", L"3:04:05"},
        {L"de-DE", 0, L"d. MMMM yy", TIME_NOMINUTESORSECONDS, L"2. Januar 24", L"15"},
        {L"en-US", 0, nullptr, TIME_FORCE24HOURFORMAT, L"1/2/2024", L"15:04:05"},
    };
    for (const Case& c : cases) {
        wchar_t out[100];
        ASSERT_GT(GetDateFormatEx(c.locale, c.dateFlags, &t, c.picture, out, 100, nullptr), 0);
        EXPECT_STREQ(out, c.date);
        ASSERT_GT(GetTimeFormatEx(c.locale, c.timeFlags, &t, nullptr, out, 100), 0);
        EXPECT_STREQ(out, c.time);
    }
    wchar_t out[100];
    // Quoted text is copied as it stands, and a doubled quote inside it stands for one. The result
    // has 13 characters, so 14 are counted with the terminator.
    EXPECT_EQ(GetTimeFormatEx(L"en-US", 0, &t, L"hh 'o''clock' tt", out, 100), 14);
    EXPECT_STREQ(out, L"03 o'clock PM");

    // A day the month does not have is refused and not carried over into March.
    const SYSTEMTIME february30{2023, 2, 0, 30, 0, 0, 0, 0};
    EXPECT_EQ(GetDateFormatEx(L"en-US", 0, &february30, nullptr, out, 100, nullptr), 0);
    // A format flag and a picture exclude each other, so giving both fails.
    EXPECT_EQ(GetDateFormatEx(L"en-US", DATE_SHORTDATE, &t, L"d", out, 100, nullptr), 0);
}

} // namespace
