/*
 * Checks the two conversions of date texts: ISO 8601 into the user locale's short form, and ISO or
 * invariant text into a VT_DATE value. Both depend on process-wide settings, the user locale and
 * the local time zone. The fixture holds the zone at UTC and puts the locale back after each test,
 * so expected texts do not vary with the machine.
 */
#include "toolrunner/DateStrings.h"

#include "com/locale.h"
#include "support/LocalTimeZone.h"

#include <gtest/gtest.h>

namespace {

// Local time is UTC unless a test says otherwise.
class DateStrings : public ::testing::Test {
protected:
    void TearDown() override { SetUserDefaultLocaleForTests(0); }

    LocalTimeZone utc_{"UTC0"};
};

TEST_F(DateStrings, IsoTextsBecomeTheUserLocalesShortForm)
{
    struct Case {
        LCID locale;
        const wchar_t* iso;
        const wchar_t* expected;
    };
    // Zoned texts are moved to local time, here UTC: 06:30 at +05:30 is 01:00, and 01:00 at +02:00
    // is 23:00 of the day before. Texts that are refused come back unchanged, with no error to
    // tell them apart.
    const Case cases[] = {
        {0x0409, L"2023-03-15", L"3/15/2023"},
        {0x0409, L"2023-03-15T06:30", L"3/15/2023 6:30:00 AM"},
        {0x0409, L" 2023-03-15 18:30:15Z ", L"3/15/2023 6:30:15 PM"},
        // A zone is applied: the local time of the same instant.
        {0x0409, L"2023-03-15T06:30:00+05:30", L"3/15/2023 1:00:00 AM"},
        {0x0409, L"2023-03-15T00:00:00-0800", L"3/15/2023 8:00:00 AM"},
        {0x0409, L"2023-03-15T01:00:00+02:00", L"3/14/2023 11:00:00 PM"},
        {0x0407, L"2023-03-15T06:30:00+01", L"15.03.2023 05:30:00"},
        // A fraction of a second is left for DateTimeFromString.
        {0x0409, L"2023-03-15 18:30:15.75Z", L"2023-03-15 18:30:15.75Z"},
        // Not ISO 8601: handed back as it stands.
        {0x0409, L"3/15/2023", L"3/15/2023"},
        {0x0409, L"2023-02-30", L"2023-02-30"},
        {0x0409, L"2023-03-15T25:00", L"2023-03-15T25:00"},
        {0x0409, L"2023-03-15T06:30+1", L"2023-03-15T06:30+1"},
        {0x0409, L"0099-01-01", L"0099-01-01"},
        {0x0409, L"", L""},
    };
    for (const Case& c : cases) {
        SetUserDefaultLocaleForTests(c.locale);
        EXPECT_EQ(c.expected, GeoprocessingUtil::ISODateStringToDateString(c.iso).str()) << c.iso;
    }
}

TEST_F(DateStrings, DateTimeFromStringReadsIsoAndTheInvariantForm)
{
    struct Case {
        const wchar_t* text;
        double expected; // -1: refused
    };
    // Day 45000 is 2023-03-15 and the fraction is the part of the day: 06:00 is 0.25, and half a
    // second adds 0.5 / 86400.
    const Case cases[] = {
        {L"2023-03-15", 45000.0},
        {L"2023-03-15T06:00:00.5", 45000.25 + 0.5 / 86400.0},
        {L"2023-03-15T08:00:00.5+02:00", 45000.25 + 0.5 / 86400.0},
        {L"2023-03-15T06:00:00Z", 45000.25},
        {L"2023-03-15T06:00:00+24:00", -1},
        {L"03/15/2023", 45000.0},
        {L"3/15/2023 18:00:00", 45000.75},
        {L"03/15/2023 18:00", 45000.75},
        {L"15.03.2023", -1},
        {L"03/15/23", -1},
        {L"13/01/2023", -1},
        {L"03/15/2023 6pm", -1},
    };
    for (const Case& c : cases) {
        // Starts as an integer, so the type check below shows that a refused text leaves the value
        // alone.
        Variant value = Variant::FromI4(1);
        const bool read = GeoprocessingUtil::DateTimeFromString(c.text, value, GeoprocessingUtil::kFieldTypeDate);
        EXPECT_EQ(c.expected >= 0, read) << c.text;
        if (read) {
            EXPECT_EQ(VT_DATE, value.vt());
            // The tolerance of 1e-9 days is about 0.09 milliseconds, fine enough to notice a lost
            // half second.
            EXPECT_NEAR(c.expected, value.get().date, 1e-9) << c.text;
        } else {
            EXPECT_EQ(VT_I4, value.vt());
        }
    }
    Variant value;
    // The table accepted this very text; here the field type, 4 instead of kFieldTypeDate, is the
    // reason for refusal.
    EXPECT_FALSE(GeoprocessingUtil::DateTimeFromString(L"2023-03-15", value, 4));

    // In a zone one hour east of UTC, 14:30 two hours east is 13:30.
    LocalTimeZone cet("CET-1");
    ASSERT_TRUE(GeoprocessingUtil::DateTimeFromString(L"2023-03-15T14:30:00+02:00", value,
                                                      GeoprocessingUtil::kFieldTypeDate));
    // 14:30 at +02:00 is 12:30 UTC and so 13:30 locally, which is 13.5 / 24 of a day.
    EXPECT_NEAR(45000.0 + 13.5 / 24, value.get().date, 1e-9);
}

} // namespace
