#include "values/GPDate.h"

#include "com/com.h"
#include "com/dates.h"
#include "com/locale.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "oxbase/XmlNamespaceUtil.h"
#include "platform/TestStreams.h"
#include "support/DateTexts.h"
#include "support/LocalTimeZone.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/ChangeVariantType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace kavo {
namespace {

using namespace kavo::testing;

constexpr LCID kEnglishUS = 0x0409;
constexpr LCID kGerman = 0x0407;
constexpr LCID kArabicSaudi = 1025;
constexpr LCID kThai = 1054;

// Local time is UTC unless a test says otherwise.
class GPDateTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;
    LocalTimeZone utc_{"UTC0"};

    void TearDown() override
    {
        SetThreadLocale(LOCALE_USER_DEFAULT);
        SetUserDefaultLocaleForTests(0);
    }

    // The thread's locale, and the user's default where it is a Gregorian one.
    static void UseLocale(LCID locale)
    {
        SetThreadLocale(locale);
        if (locale != LOCALE_INVARIANT && locale != kArabicSaudi && locale != kThai)
            SetUserDefaultLocaleForTests(locale);
    }

    static ComPtr<IGPDate> NewDate() { return New<GPDate, IGPDate>(); }
    static ComPtr<IGPDate> DateOf(const VARIANT& value)
    {
        auto date = NewDate();
        EXPECT_EQ(S_OK, date->put_Value(value));
        return date;
    }
    static Variant Held(IGPDate* date)
    {
        Variant value;
        EXPECT_EQ(S_OK, date->get_Value(value.put()));
        return value;
    }
};

// The date numbers of the text form under each locale: the text, and the
// number it reads back as.
TEST_F(GPDateTest, DateNumbersPrintInTheThreadsLocaleAndCalendarAndReadBack)
{
    struct Case {
        DATE date;
        bool withDate, withTime;
    };
    const Case cases[] = {
        {0.5, false, true},                   // noon of day 0: the time alone
        {45000.0, true, false},               // 2023-03-15: the date alone
        {45000.25, true, true},               // the date, a blank and the time
        {45000.0 + 0.4 / 86400.0, true, false}, // under a second past midnight
        {-657434.5, true, true},              // 0100-01-01 12:00, the system's text
        {-109205.5, true, true},              // before 1601, the system's text
    };
    struct Locale {
        LCID lcid;
        const char* calendar; // the ICU locale of a calendar, or null
    };
    const Locale locales[] = {{kEnglishUS, nullptr},
                              {kGerman, nullptr},
                              {LOCALE_INVARIANT, nullptr},
                              {kArabicSaudi, "ar_SA@calendar=islamic-civil"},
                              {kThai, "th_TH@calendar=buddhist"}};
    for (const Locale& locale : locales) {
        UseLocale(locale.lcid);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << locale.lcid << " " << c.date);
            auto date = DateOf(Variant::FromDate(c.date).get());
            const std::wstring text = TextOf(date.get());
            if (locale.calendar)
                EXPECT_EQ(IcuCalendarText(locale.calendar, c.date, c.withDate, c.withTime), text);
            else
                EXPECT_EQ(LocaleDateText(locale.lcid, c.date, c.withDate, c.withTime), text);
            auto read = NewDate();
            LONG code = -1;
            ASSERT_EQ(S_OK, SetText(read.get(), text.c_str(), code));
            EXPECT_EQ(0, code);
            EXPECT_NEAR(std::round(c.date * 86400.0), std::round(Held(read.get()).get().date * 86400.0), 0.5);
        }
        // Outside 0100-9999 every locale prints "<?>".
        for (const DATE outside : {2958466.0, -657435.0})
            EXPECT_EQ(L"<?>", TextOf(DateOf(Variant::FromDate(outside).get()).get()));
    }
    UseLocale(LOCALE_INVARIANT);
    EXPECT_EQ(L"03/15/2023 06:00:00", TextOf(DateOf(Variant::FromDate(45000.25).get()).get()));
    EXPECT_EQ(L"12:00:00", TextOf(DateOf(Variant::FromDate(0.5).get()).get()));
    // Day 0 at midnight is the member's own text, not the locale's date.
    UseLocale(kEnglishUS);
    EXPECT_EQ(L"12:00:00 AM", TextOf(DateOf(Variant::FromDate(0.0).get()).get()));
    EXPECT_EQ(L"", TextOf(NewDate().get()));
}

TEST_F(GPDateTest, TextsReadInTheLocaleThenAsIsoThenInTheInvariantForm)
{
    UseLocale(kGerman);
    struct Case {
        const wchar_t* text;
        DATE expected;
    };
    const Case cases[] = {
        {L"15.03.2023", 45000.0},
        {L"2023-03-15T06:00:00Z", 45000.25}, // ISO 8601, rewritten into the locale's form
        {L"2023-03-15", 45000.0},
        {L"03/15/2023 18:00:00", 45000.75}, // the invariant form
    };
    for (const Case& c : cases) {
        auto date = NewDate();
        LONG code = -1;
        ASSERT_EQ(S_OK, SetText(date.get(), c.text, code)) << c.text;
        EXPECT_EQ(0, code) << c.text;
        const Variant held = Held(date.get());
        EXPECT_EQ(VT_DATE, held.vt());
        EXPECT_DOUBLE_EQ(c.expected, held.get().date) << c.text;
    }
    // Under the Thai calendar an ISO text still reads through the rewriting.
    UseLocale(kThai);
    auto thai = NewDate();
    ASSERT_EQ(S_OK, thai->put_Value(Variant::FromString(L"2023-03-15").get()));
    EXPECT_DOUBLE_EQ(45000.0, Held(thai.get()).get().date);

    // An unreadable text records 827 and keeps the value; an empty one empties it.
    auto kept = DateOf(Variant::FromDate(45000.0).get());
    LONG code = -1;
    EXPECT_EQ(S_OK, SetText(kept.get(), L"the ides of March", code));
    EXPECT_EQ(kMessageNotADate, code);
    EXPECT_DOUBLE_EQ(45000.0, Held(kept.get()).get().date);
    EXPECT_EQ(E_FAIL, kept->put_Value(Variant::FromString(L"2023-02-30").get()));
    EXPECT_EQ(S_OK, SetText(kept.get(), L"", code));
    EXPECT_TRUE(IsEmptyValue(kept.get()));
}

// A text with a zone holds the local time of its instant, in a zone one
// hour east of UTC here; a fraction of a second is kept in the date, though
// the text form does not show it.
TEST_F(GPDateTest, AZoneMovesATextToLocalTimeAndAFractionIsKept)
{
    UseLocale(kEnglishUS);
    LocalTimeZone cet("CET-1");
    const double clock = 45000.0 + 14.5 / 24;
    struct Case {
        const wchar_t* text;
        DATE expected;
    };
    const Case cases[] = {
        {L"2023-03-15T14:30:00+02:00", 45000.0 + 13.5 / 24},
        {L"2023-03-15T14:30:00Z", 45000.0 + 15.5 / 24},
        {L"2023-03-15 14:30:00-0530", 45000.0 + 21.0 / 24},
        {L"2023-03-15T14:30:00+01", clock},
        {L"2023-03-15T14:30:00", clock},
        {L"2023-03-15T14:30:00.250", clock + 0.25 / 86400},
        {L"2023-03-15T15:30:00.250+02:00", clock + 0.25 / 86400},
    };
    for (const Case& c : cases) {
        auto date = NewDate();
        LONG code = -1;
        ASSERT_EQ(S_OK, SetText(date.get(), c.text, code)) << c.text;
        EXPECT_EQ(0, code) << c.text;
        EXPECT_NEAR(c.expected, Held(date.get()).get().date, 1e-9) << c.text;
    }
    EXPECT_EQ(TextOf(DateOf(Variant::FromDate(clock).get()).get()),
              TextOf(DateOf(Variant::FromDate(clock + 0.25 / 86400).get()).get()));
}

TEST_F(GPDateTest, AnyVariantBecomesADateOrNothing)
{
    EXPECT_EQ(VT_DATE, Held(DateOf(Variant::FromI4(45000).get()).get()).vt());
    EXPECT_DOUBLE_EQ(45000.0, Held(DateOf(Variant::FromI4(45000).get()).get()).get().date);
    EXPECT_DOUBLE_EQ(45000.5, Held(DateOf(Variant::FromR8(45000.5).get()).get()).get().date);
    for (const Variant& none : {Variant(), Variant::Null(), Variant::FromString(L"")}) {
        auto date = DateOf(Variant::FromDate(1.0).get());
        ASSERT_EQ(S_OK, date->put_Value(none.get()));
        EXPECT_TRUE(IsEmptyValue(date.get()));
        EXPECT_EQ(S_OK, QueryAs<IPersistStream>(date.get())->IsDirty());
    }
    auto date = DateOf(Variant::FromDate(2.0).get());
    EXPECT_EQ(E_FAIL, date->put_Value(Variant::FromR8(1e300).get()));
    EXPECT_DOUBLE_EQ(2.0, Held(date.get()).get().date);

    // IGPVariant's pair is the same pair.
    auto variant = QueryAs<IGPVariant>(date.get());
    ASSERT_EQ(S_OK, variant->put_Value(Variant::FromI2(3).get()));
    Variant held;
    ASSERT_EQ(S_OK, variant->get_Value(held.put()));
    EXPECT_EQ(VT_DATE, held.vt());

    // Assign converts through put_Value; IsEqual compares the VARIANTs.
    auto copy = NewDate();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(date.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), date.get()));
    EXPECT_FALSE(Equal(copy.get(), DateOf(Variant::FromDate(4.0).get()).get()));
}

TEST_F(GPDateTest, ChangeVariantTypeWritesDatesInTheUserLocale)
{
    SetUserDefaultLocaleForTests(kGerman);
    SetThreadLocale(kThai); // not consulted
    Variant text;
    ASSERT_EQ(S_OK, ChangeVariantType(text.put(), &Variant::FromDate(45000.0).get(), VT_BSTR));
    EXPECT_STREQ(L"15.03.2023", text.get().bstrVal);
    ASSERT_EQ(S_OK, ChangeVariantType(text.put(), &Variant::FromDate(0.5).get(), VT_BSTR));
    EXPECT_STREQ(L"30.12.1899 12:00:00", text.get().bstrVal);
    ASSERT_EQ(S_OK, ChangeVariantType(text.put(), &Variant::FromDate(3e6).get(), VT_BSTR));
    EXPECT_STREQ(L"<?>", text.get().bstrVal);
    Variant number;
    ASSERT_EQ(S_OK, ChangeVariantType(number.put(), &Variant::FromDate(45000.0).get(), VT_R8));
    EXPECT_DOUBLE_EQ(45000.0, number.get().dblVal);
    EXPECT_EQ(E_INVALIDARG, ChangeVariantType(nullptr, &number.get(), VT_R8));
    EXPECT_EQ(E_INVALIDARG, ChangeVariantType(number.put(), nullptr, VT_R8));
    EXPECT_EQ(DISP_E_TYPEMISMATCH, ChangeVariantType(number.put(), &Variant::FromString(L"x").get(), VT_R8));
}

TEST_F(GPDateTest, StreamFormHoldsTheWholeVariant)
{
    auto date = DateOf(Variant::FromDate(45000.25).get());
    const teststreams::Bytes bytes = SavedBytes(date.get());
    auto loaded = NewDate();
    for (auto target : {loaded, DateOf(Variant::FromDate(1.5).get())}) {
        ASSERT_EQ(S_OK, LoadFrom(target.get(), bytes));
        EXPECT_TRUE(Equal(target.get(), date.get()));
        EXPECT_TRUE(Equal(date.get(), target.get()));
        EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(target.get())->IsDirty());
    }
    EXPECT_EQ(E_FAIL, QueryAs<IPersistStream>(loaded.get())->Load(teststreams::StreamOn({0x02, 0x00}).get()));
}

// A stored date outside the years 100 to 9999 (or no number), which no
// number, text or XML form gives the value, fails the load and leaves the
// value as it was, its emptiness included; dates just inside the range load.
TEST_F(GPDateTest, StoredDatesOutsideTheRangeFailTheLoad)
{
    constexpr std::size_t kEmptyFlag = 4; // after the two stream versions
    const teststreams::Bytes saved = SavedBytes(DateOf(Variant::FromDate(45000.25).get()).get());
    const auto storedAs = [&](double date, bool empty) {
        teststreams::Bytes bytes = saved;
        std::memcpy(bytes.data() + bytes.size() - sizeof date, &date, sizeof date);
        bytes[kEmptyFlag] = bytes[kEmptyFlag + 1] = empty ? 0xFF : 0x00;
        return bytes;
    };
    for (const double date : {6.1e182, -6.1e182, 2958466.0, -657435.0, std::nan(""), HUGE_VAL}) {
        for (const bool empty : {false, true}) {
            auto kept = DateOf(Variant::FromDate(1.5).get());
            EXPECT_EQ(E_FAIL, LoadFrom(kept.get(), storedAs(date, empty))) << date;
            EXPECT_DOUBLE_EQ(1.5, Held(kept.get()).get().date) << date;
            EXPECT_NE(std::wstring::npos, XmlOf(kept.get(), L"D").find(L"<Value>")) << date;
        }
    }
    for (const double date : {2958465.999, -657434.999}) {
        auto loaded = NewDate();
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), storedAs(date, false))) << date;
        EXPECT_DOUBLE_EQ(date, Held(loaded.get()).get().date);
    }
    // A date stored under the empty flag loads as both: the date is held,
    // so the value is not empty, while the flag keeps "Value" out of XML.
    auto flagged = NewDate();
    ASSERT_EQ(S_OK, LoadFrom(flagged.get(), storedAs(45000.25, true)));
    EXPECT_DOUBLE_EQ(45000.25, Held(flagged.get()).get().date);
    EXPECT_FALSE(IsEmptyValue(flagged.get()));
    EXPECT_EQ(std::wstring::npos, XmlOf(flagged.get(), L"D").find(L"<Value")) << XmlOf(flagged.get(), L"D");
}

TEST_F(GPDateTest, XmlFormFollowsTheDocumentsNamespace)
{
    auto date = DateOf(Variant::FromDate(45000.25).get());
    const std::wstring current = XmlOf(date.get(), L"D");
    EXPECT_NE(std::wstring::npos, current.find(L"<Value>2023-03-15T06:00:00</Value>")) << current;
    for (const wchar_t* older : {c_xml_ns_kavo_90, c_xml_ns_kavo_92}) {
        XmlNamespaceUtil::DocumentNamespaceScope scope(older);
        const std::wstring xml = XmlOf(date.get(), L"D");
        EXPECT_NE(std::wstring::npos, xml.find(older)) << xml;
        EXPECT_NE(std::wstring::npos, xml.find(L"xsi:type=\"xs:dateTime\"")) << xml;
    }
    auto read = NewDate();
    for (auto target : {DateOf(Variant::FromDate(1.5).get()), read}) {
        ASSERT_EQ(S_OK, XmlDeserializeInto(current.c_str(), target.get()));
        EXPECT_TRUE(Equal(target.get(), date.get()));
        EXPECT_TRUE(Equal(date.get(), target.get()));
        EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(target.get())->IsDirty());
    }

    // Without "Value" the value is kept; an unreadable one fails and keeps it.
    ASSERT_EQ(S_OK, XmlDeserializeInto(L"<D><IsEmpty>false</IsEmpty></D>", read.get()));
    EXPECT_TRUE(Equal(read.get(), date.get()));
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(L"<D><IsEmpty>false</IsEmpty><Value>soon</Value></D>", read.get()));
    EXPECT_TRUE(Equal(read.get(), date.get()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(L"<D><IsEmpty>true</IsEmpty></D>", read.get()));
    EXPECT_TRUE(IsEmptyValue(read.get()));
    // A value emptied through its VARIANT writes no date.
    ASSERT_EQ(S_OK, date->put_Value(Variant().get()));
    EXPECT_EQ(std::wstring::npos, XmlOf(date.get(), L"D").find(L"<Value"));
}

TEST_F(GPDateTest, TheTypeMakesDatesFromText)
{
    auto type = New<GPDateType, IGPDataType>();
    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, type->CreateValue(BString(L"2023-03-15").get(), value.put()));
    EXPECT_DOUBLE_EQ(45000.0, Held(QueryAs<IGPDate>(value.get()).get()).get().date);
    EXPECT_TRUE(QueryAs<IGPVariantType>(type.get()));
    EXPECT_TRUE(QueryAs<IGPDateType>(type.get()));
    EXPECT_FALSE(QueryAs<IDocumentVersionSupport>(NewDate().get()));
}

} // namespace
} // namespace kavo
