/*
 * Checks VariantChangeTypeEx between text, numbers, currency, booleans and dates, and the two
 * functions that turn a DATE into calendar fields and back. Most tests run a table of cases
 * through Convert, which wraps the call, or through Text, which asks Convert for a string and
 * returns it. The tables pair a source value and a locale with the expected result, failures
 * included. The tests share no state and can run in any order.
 */
#include "com/variant_convert.h"

#include "oxbase/BString.h"
#include "oxbase/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The two locales swap the roles of point and comma: 1,234.5 in English and 1.234,5 in German are
// the same number.
constexpr LCID kEnglish = 0x0409;
constexpr LCID kGerman = 0x0407;

// The status comes back through hr and the value as the result. Callers have to look at hr first,
// since a failed conversion still returns a Variant.
Variant Convert(const Variant& source, LCID lcid, VARTYPE vt, HRESULT& hr, USHORT flags = 0)
{
    Variant out;
    // Flags come before the target type here, the reverse of the order in Convert. Both are 16-bit
    // integers, so a swap would compile without complaint.
    hr = VariantChangeTypeEx(out.put(), &source.get(), lcid, flags, vt);
    return out;
}

std::wstring Text(const Variant& source, LCID lcid, USHORT flags = 0)
{
    HRESULT hr = S_OK;
    Variant out = Convert(source, lcid, VT_BSTR, hr, flags);
    // The text is copied before out goes away and frees its string. The marker for failure equals
    // none of the expected texts, so a failed conversion shows up as a mismatch.
    return SUCCEEDED(hr) ? std::wstring(BstrView(out.get().bstrVal)) : L"<failed>";
}

TEST(VariantConvert, NumbersToText)
{
    struct Case {
        Variant value;
        LCID lcid;
        const wchar_t* text;
    };
    // Doubles are written with at most 15 significant digits, as 1/3 shows. A float keeps its own
    // shorter form: 0.1f gives 0.1 and not the digits it would have as a double. True is -1
    // because VARIANT_TRUE has all bits set.
    const Case cases[] = {
        {Variant::FromR8(2.5), kEnglish, L"2.5"},
        {Variant::FromR8(2.5), kGerman, L"2,5"},
        {Variant::FromR8(-1234.5), kGerman, L"-1234,5"}, // no grouping
        {Variant::FromR8(0.1), kEnglish, L"0.1"},
        {Variant::FromR8(1.0 / 3.0), kEnglish, L"0.333333333333333"},
        {Variant::FromR8(1e20), kEnglish, L"1E+20"},
        {Variant::FromR8(1.5e-5), kGerman, L"1,5E-05"},
        {Variant::FromR4(0.1f), kEnglish, L"0.1"},
        {Variant::FromI4(-42), kGerman, L"-42"},
        {Variant::FromI8(std::numeric_limits<LONGLONG>::min()), kEnglish, L"-9223372036854775808"},
        {Variant::FromUI4(4000000000u), kEnglish, L"4000000000"},
        {Variant::FromBool(true), kEnglish, L"-1"},
        {Variant::FromBool(false), kEnglish, L"0"},
        {Variant(), kEnglish, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.value, c.lcid), c.text) << c.text;

    // The flag replaces -1 and 0 by words, and these stay English under the German locale too.
    EXPECT_EQ(Text(Variant::FromBool(true), kEnglish, VARIANT_ALPHABOOL), L"True");
    EXPECT_EQ(Text(Variant::FromBool(false), kGerman, VARIANT_ALPHABOOL), L"False");

    VARIANT cy;
    VariantInit(&cy);
    cy.vt = VT_CY;
    // Currency is a whole number of ten-thousandths, so -12345 / 10000 gives the value; the
    // separator then follows the locale.
    cy.cyVal.int64 = -12345; // -1.2345
    EXPECT_EQ(Text(Variant(cy), kGerman), L"-1,2345");
}

TEST(VariantConvert, TextToNumbers)
{
    struct Case {
        const wchar_t* text;
        LCID lcid;
        VARTYPE vt;
        HRESULT hr;
        double value; // compared after conversion to double
    };
    // Text too large for the target is an overflow, but 1e-400 is too small for a double and
    // quietly becomes 0. Currency rounds to four decimals. For VT_BOOL any number other than zero
    // is true, so 0.5 gives -1 and is not first rounded to an integer.
    const Case cases[] = {
        {L"2.5", kEnglish, VT_R8, S_OK, 2.5},
        {L"2,5", kGerman, VT_R8, S_OK, 2.5},
        {L"  -1.5e3 ", kEnglish, VT_R8, S_OK, -1500},
        {L"1,234.5", kEnglish, VT_R8, S_OK, 1234.5},
        {L"1.234,5", kGerman, VT_R8, S_OK, 1234.5},
        {L"2.5", kGerman, VT_R8, S_OK, 25}, // the point groups thousands there
        {L"1e400", kEnglish, VT_R8, DISP_E_OVERFLOW, 0},
        {L"1e-400", kEnglish, VT_R8, S_OK, 0},
        {L"abc", kEnglish, VT_R8, DISP_E_TYPEMISMATCH, 0},
        {L"2.5x", kEnglish, VT_R8, DISP_E_TYPEMISMATCH, 0},
        {L"", kEnglish, VT_R8, DISP_E_TYPEMISMATCH, 0},
        {L".", kEnglish, VT_R8, DISP_E_TYPEMISMATCH, 0},
        {L"1e", kEnglish, VT_R8, DISP_E_TYPEMISMATCH, 0},
        {L"42", kEnglish, VT_I4, S_OK, 42},
        {L"2.5", kEnglish, VT_I4, S_OK, 2},   // ties to even
        {L"3.5", kEnglish, VT_I4, S_OK, 4},
        {L"-2.51", kEnglish, VT_I4, S_OK, -3},
        {L"2147483647", kEnglish, VT_I4, S_OK, 2147483647},
        {L"2147483648", kEnglish, VT_I4, DISP_E_OVERFLOW, 0},
        {L"-129", kEnglish, VT_I1, DISP_E_OVERFLOW, 0},
        {L"-1", kEnglish, VT_UI4, DISP_E_OVERFLOW, 0},
        {L"256", kEnglish, VT_UI1, DISP_E_OVERFLOW, 0},
        {L"&HFF", kEnglish, VT_I2, S_OK, 255},
        {L"&O17", kEnglish, VT_I4, S_OK, 15},
        {L"&HZ", kEnglish, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {L"1e400", kEnglish, VT_I4, DISP_E_OVERFLOW, 0},
        {L"3,4e38", kGerman, VT_R4, S_OK, 3.4e38},
        {L"1e39", kEnglish, VT_R4, DISP_E_OVERFLOW, 0},
        {L"1.23456", kEnglish, VT_CY, S_OK, 1.2346},
        {L"True", kEnglish, VT_BOOL, S_OK, -1},
        {L" false ", kGerman, VT_BOOL, S_OK, 0},
        {L"0.5", kEnglish, VT_BOOL, S_OK, -1},
        {L"yes", kEnglish, VT_BOOL, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        HRESULT hr = S_OK;
        Variant out = Convert(Variant::FromString(c.text), c.lcid, c.vt, hr);
        EXPECT_EQ(hr, c.hr) << c.text;
        // Also taken when only one of the two failed; the mismatch is already reported, and out
        // may hold no value worth reading.
        if (FAILED(hr) || FAILED(c.hr)) {
            EXPECT_TRUE(out.IsEmpty()) << c.text;
            continue;
        }
        EXPECT_EQ(out.vt(), c.vt) << c.text;
        HRESULT back = S_OK;
        // Going back to a double lets one column of expected values serve every target type.
        Variant asDouble = Convert(out, c.lcid, VT_R8, back);
        ASSERT_EQ(back, S_OK) << c.text;
        // Compares with float precision. The VT_R4 case needs this, as 3.4e38 stored in a float
        // and widened again is not the same double.
        EXPECT_FLOAT_EQ(asDouble.get().dblVal, c.value) << c.text;
    }
}

TEST(VariantConvert, LargeIntegersStayExact)
{
    HRESULT hr = S_OK;
    // A double cannot hold 2^63 - 1 and would round it up to 2^63, which is out of range. The
    // conversion succeeds only if the digits are read as an integer; the unsigned maximum below is
    // the same case with 2^64 - 1.
    Variant max = Convert(Variant::FromString(L"9223372036854775807"), kEnglish, VT_I8, hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(max.get().llVal, std::numeric_limits<LONGLONG>::max());
    Convert(Variant::FromString(L"9223372036854775808"), kEnglish, VT_I8, hr);
    EXPECT_EQ(hr, DISP_E_OVERFLOW);
    Variant umax = Convert(Variant::FromString(L"18446744073709551615"), kEnglish, VT_UI8, hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(umax.get().ullVal, std::numeric_limits<ULONGLONG>::max());
}

TEST(VariantConvert, BetweenNumericTypes)
{
    struct Case {
        Variant value;
        VARTYPE vt;
        HRESULT hr;
    };
    // NaN counts as an overflow. 2^40 does not fit in 32 bits but is exact as a double. An empty
    // variant converts, while Null and an error value do not. 3e6 lies beyond the last valid day,
    // 2958465.
    const Case cases[] = {
        {Variant::FromR8(1e10), VT_I4, DISP_E_OVERFLOW},
        {Variant::FromR8(std::nan("")), VT_I4, DISP_E_OVERFLOW},
        {Variant::FromR8(1e300), VT_R4, DISP_E_OVERFLOW},
        {Variant::FromR8(-1.0), VT_UI2, DISP_E_OVERFLOW},
        {Variant::FromI8(1LL << 40), VT_I4, DISP_E_OVERFLOW},
        {Variant::FromI8(1LL << 40), VT_R8, S_OK},
        {Variant::FromR8(3e6), VT_DATE, DISP_E_OVERFLOW},
        {Variant::FromI4(7), VT_BOOL, S_OK},
        {Variant::FromBool(true), VT_I2, S_OK},
        {Variant(), VT_I4, S_OK},
        {Variant::Null(), VT_I4, DISP_E_TYPEMISMATCH},
        {Variant::FromError(E_FAIL), VT_I4, DISP_E_TYPEMISMATCH},
        {Variant::FromI4(1), VT_DECIMAL, DISP_E_BADVARTYPE},
    };
    for (const Case& c : cases) {
        HRESULT hr = S_OK;
        Variant out = Convert(c.value, kEnglish, c.vt, hr);
        EXPECT_EQ(hr, c.hr) << c.value.vt() << " to " << c.vt;
    }
    HRESULT hr = S_OK;
    EXPECT_EQ(Convert(Variant::FromBool(true), kEnglish, VT_I2, hr).get().iVal, -1);
    EXPECT_EQ(Convert(Variant::FromI4(7), kEnglish, VT_BOOL, hr).get().boolVal, VARIANT_TRUE);
    // A tie goes to the even neighbour for negative values as well, so -2.5 becomes -2 and not -3.
    EXPECT_EQ(Convert(Variant::FromR8(-2.5), kEnglish, VT_I8, hr).get().llVal, -2);
}

TEST(VariantConvert, InPlaceAndFailureLeaveNoLeak)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"12");
    // Source and destination are the same variant, so the text has to be read before it is
    // released. Afterwards v holds a plain integer and owns nothing that would need clearing.
    ASSERT_EQ(VariantChangeTypeEx(&v, &v, kEnglish, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 12);

    Variant dest = Variant::FromString(L"kept");
    Variant bad = Variant::FromString(L"x");
    EXPECT_EQ(VariantChangeTypeEx(dest.put(), &bad.get(), kEnglish, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeTypeEx(nullptr, &bad.get(), kEnglish, 0, VT_I4), E_INVALIDARG);

    LONG target = 5;
    VARIANT byref;
    VariantInit(&byref);
    // The variant only points at target, which stays with the caller; the conversion has to read
    // the number through that pointer.
    byref.vt = VT_BYREF | VT_I4;
    byref.byref = &target;
    Variant text;
    ASSERT_EQ(VariantChangeTypeEx(text.put(), &byref, kEnglish, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrView(text.get().bstrVal), L"5");
}

TEST(VariantConvert, DatesAndText)
{
    // 2 January 2024, 15:04:05.
    const DATE date = 45293.0 + (15 * 3600 + 4 * 60 + 5) / 86400.0;
    struct Case {
        DATE value;
        LCID lcid;
        const wchar_t* text;
    };
    // A DATE counts days from 30 December 1899, with the time as a fraction. Below zero the
    // fraction still runs forward within its day: -1.25 is day -1, 29 December, plus 0.25 of a
    // day, 6:00.
    const Case cases[] = {
        {date, kEnglish, L"1/2/2024 3:04:05 PM"},
        {date, kGerman, L"02.01.2024 15:04:05"},
        {45293.0, kEnglish, L"1/2/2024"},     // midnight: the date alone
        {0.5, kEnglish, L"12:00:00 PM"},      // day 0: the time alone
        {0.0, kEnglish, L"12:00:00 AM"},
        {-1.25, kEnglish, L"12/29/1899 6:00:00 AM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(Variant::FromDate(c.value), c.lcid), c.text);
        HRESULT hr = S_OK;
        Variant back = Convert(Variant::FromString(c.text), c.lcid, VT_DATE, hr);
        ASSERT_EQ(hr, S_OK) << c.text;
        // 1e-9 of a day is under 0.1 milliseconds, so a result that is off by a single second
        // fails.
        EXPECT_NEAR(back.get().date, c.value, 1e-9) << c.text;
    }
    struct Bad {
        const wchar_t* text;
        LCID lcid;
    };
    // Nothing is guessed: a month 13 is not reread as a day, a missing year is not filled in, and
    // PM does not go with an hour above 12.
    for (const Bad& b : {Bad{L"13/1/2024", kEnglish}, Bad{L"31.02.2024", kGerman}, Bad{L"1/2", kEnglish},
                         Bad{L"25:00", kEnglish}, Bad{L"soon", kEnglish}, Bad{L"13:00 PM", kEnglish}}) {
        HRESULT hr = S_OK;
        Convert(Variant::FromString(b.text), b.lcid, VT_DATE, hr);
        EXPECT_EQ(hr, DISP_E_TYPEMISMATCH) << b.text;
    }
    HRESULT hr = S_OK;
    // Year-first text is accepted under a locale that itself writes the day first.
    Variant iso = Convert(Variant::FromString(L"2024-01-02 15:04:05"), kGerman, VT_DATE, hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_NEAR(iso.get().date, date, 1e-9);
}

TEST(VariantConvert, CalendarTimes)
{
    SYSTEMTIME t{};
    ASSERT_TRUE(VariantTimeToSystemTime(45293.5, &t));
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 1);
    EXPECT_EQ(t.wDay, 2);
    EXPECT_EQ(t.wDayOfWeek, 2); // a Tuesday
    EXPECT_EQ(t.wHour, 12);

    // Rounded to the second, into the next day when it must.
    ASSERT_TRUE(VariantTimeToSystemTime(1.0 - 1e-7, &t));
    EXPECT_EQ(t.wDay, 31);
    EXPECT_EQ(t.wMonth, 12);
    EXPECT_EQ(t.wHour, 0);

    // Valid days run from -657434, 1 January 100, to 2958465, 31 December 9999. One day beyond
    // either end is refused, while noon on the last day still passes.
    EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &t));
    EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &t));
    EXPECT_TRUE(VariantTimeToSystemTime(2958465.5, &t));
    EXPECT_EQ(t.wYear, 9999);

    DATE d = 0;
    // The third field is the weekday, the fourth the day. That day was a Friday, so the 0 given
    // here shows that the weekday is not checked. 18:00 is 0.75 of a day, which makes -1.75.
    const SYSTEMTIME noon{1899, 12, 0, 29, 18, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToVariantTime(&noon, &d));
    EXPECT_DOUBLE_EQ(d, -1.75);
    // 2023 is not a leap year, so 29 February does not exist and must be refused, not carried over
    // to 1 March.
    const SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToVariantTime(&bad, &d));
}

} // namespace
