/*
 * Tests the plain string value and its data type. A text enters through the string, value or
 * variant interface, or from a stream or XML, and is read back to show that it was kept exactly,
 * that failed calls leave the old text alone, and that comparison ignores case. Dates put in as
 * variants become text in the user's locale, so the fixture builds the expected text with the same
 * locale and resets that locale after each test.
 */
#include "values/GPString.h"

#include "com/com.h"
#include "com/locale.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"
#include "values/GPBoolean.h"

#include <gtest/gtest.h>

namespace kavo {
namespace {

using namespace kavo::testing;
using teststreams::Bytes;

class GPStringTest : public ::testing::Test {
protected:
    testing::ScopedValueClasses classes_;

    // The date test ends with 0x0407 as the user locale; without this reset, later tests in the
    // same process would run under it.
    void TearDown() override { SetUserDefaultLocaleForTests(0); }

    static ComPtr<GPString> NewString(const wchar_t* text = nullptr)
    {
        // Without a text no setter runs, so the string stays as constructed, which is the empty
        // value.
        auto string = ComPtr<GPString>::attach(new GPString(nullptr));
        if (text)
            string->put_Value(BString(text).get());
        return string;
    }
    static IGPValue* V(const ComPtr<GPString>& s) { return static_cast<IGPValue*>(s.get()); }
    static IClone* C(const ComPtr<GPString>& s) { return static_cast<IClone*>(s.get()); }
    static std::wstring Stored(GPString* string)
    {
        return TextOf(static_cast<IGPString*>(string), &IGPString::get_Value);
    }
    // What the user's locale writes for the date (and the time after a blank).
    static std::wstring LocaleText(WORD year, WORD month, WORD day, WORD hour, WORD minute)
    {
        SYSTEMTIME time{};
        time.wYear = year;
        time.wMonth = month;
        time.wDay = day;
        time.wHour = hour;
        time.wMinute = minute;
        wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
        // The name is looked up on each call because the date test changes the user locale between
        // calls.
        LCIDToLocaleName(LOCALE_USER_DEFAULT, locale, LOCALE_NAME_MAX_LENGTH, 0);
        wchar_t date[100] = {};
        // The format functions return the number of characters written and 0 on failure, hence the
        // check for more than 0.
        EXPECT_GT(GetDateFormatEx(locale, 0, &time, nullptr, date, 100, nullptr), 0);
        std::wstring text = date;
        // Midnight counts as having no time: 45293.0 is expected as the date alone, 45293.5 as the
        // date, a blank and the clock text.
        if (hour || minute) {
            wchar_t clock[100] = {};
            EXPECT_GT(GetTimeFormatEx(locale, 0, &time, nullptr, clock, 100), 0);
            text += L' ';
            text += clock;
        }
        return text;
    }
};

TEST_F(GPStringTest, TextIsStoredAsGiven)
{
    auto string = NewString();
    EXPECT_TRUE(IsEmptyValue(V(string)));
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, V(string)->SetAsText(BString(L" any text; at all ").get(), message.put()));
    ASSERT_TRUE(message);
    // Starting at -1 makes sure that the 0 checked below was written by the message.
    LONG code = -1;
    message->get_ErrorCode(&code);
    EXPECT_EQ(0, code);
    EXPECT_EQ(L" any text; at all ", TextOf(V(string)));
    EXPECT_FALSE(IsEmptyValue(V(string)));
    EXPECT_EQ(S_OK, string->IsDirty());

    // A null text does not fail; it makes the value empty again.
    ASSERT_EQ(S_OK, static_cast<IGPString*>(string.get())->put_Value(nullptr));
    EXPECT_TRUE(IsEmptyValue(V(string)));
    // The missing message pointer is found before the text is stored: the string still reads as
    // empty afterwards, not as "x".
    EXPECT_EQ(E_POINTER, V(string)->SetAsText(BString(L"x").get(), nullptr));
    EXPECT_EQ(L"", Stored(string.get()));
    ASSERT_EQ(S_OK, V(string)->SetAsText(BString(L"back").get(), message.put()));
    ASSERT_EQ(S_OK, V(string)->Empty());
    EXPECT_TRUE(IsEmptyValue(V(string)));
}

TEST_F(GPStringTest, TextsDifferingInCaseAreEqual)
{
    // Case is ignored beyond ASCII too: U+00C4 and U+00E4 are the two cases of one letter. Blanks
    // still count, as "abc " below shows.
    EXPECT_TRUE(Equal(C(NewString(L"Stra\u00C4e")), C(NewString(L"stra\u00E4E"))));
    EXPECT_FALSE(Equal(C(NewString(L"abc")), C(NewString(L"abd"))));
    EXPECT_FALSE(Equal(C(NewString(L"abc")), C(NewString(L"abc "))));
    auto boolean = ComPtr<GPBoolean>::attach(new GPBoolean(nullptr));
    EXPECT_FALSE(Equal(C(NewString(L"true")), static_cast<IClone*>(boolean.get())));

    auto copy = NewString();
    ASSERT_EQ(S_OK, C(copy)->Assign(C(NewString(L"Copied"))));
    EXPECT_EQ(L"Copied", Stored(copy.get()));
    // Assign takes its source by class and does not convert, so a boolean is refused.
    EXPECT_EQ(E_INVALIDARG, C(copy)->Assign(static_cast<IClone*>(boolean.get())));
    ComPtr<IClone> clone;
    ASSERT_EQ(S_OK, C(copy)->Clone(clone.put()));
    EXPECT_TRUE(Equal(C(copy), clone.get()));
}

TEST_F(GPStringTest, StreamForm)
{
    const Bytes bytes = SavedBytes(V(NewString(L"A\u00E9")));
    EXPECT_EQ((Bytes{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0xE9, 0x00}), bytes);

    auto loaded = NewString();
    ASSERT_EQ(S_OK, LoadFrom(V(loaded), bytes));
    EXPECT_EQ(L"A\u00E9", Stored(loaded.get()));
    // S_FALSE from IsDirty means unchanged since the last load or save; loading must clear the
    // mark that setting a text leaves.
    EXPECT_EQ(S_FALSE, loaded->IsDirty());

    // A count larger than what follows, and a version above 1.
    EXPECT_EQ(E_FAIL, loaded->Load(teststreams::StreamOn({0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00,
                                                          0x00, 0x41, 0x00})
                                       .get()));
    EXPECT_EQ(E_FAIL, loaded->Load(teststreams::StreamOn({0x02, 0x00}).get()));
}

TEST_F(GPStringTest, XmlForm)
{
    const std::wstring xml = XmlOf(V(NewString(L"a < b")), L"S");
    EXPECT_NE(std::wstring::npos, xml.find(L"xsi:type=\"typens:GPString\""));
    EXPECT_NE(std::wstring::npos, xml.find(L"<Value>a &lt; b</Value>"));
    // The old text is there to be replaced; reading into a new string could not show that.
    auto read = NewString(L"old");
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), V(read)));
    EXPECT_EQ(L"a < b", Stored(read.get()));

    // An absent "Value" is the empty text; an empty value keeps no old text.
    ASSERT_EQ(S_OK, XmlDeserializeInto(L"<S><IsEmpty>false</IsEmpty></S>", V(read)));
    EXPECT_EQ(L"", Stored(read.get()));
    read = NewString(L"old");
    // IsEmpty wins over a Value that stands beside it, so "x" is not taken.
    ASSERT_EQ(S_OK, XmlDeserializeInto(L"<S><IsEmpty>true</IsEmpty><Value>x</Value></S>", V(read)));
    EXPECT_TRUE(IsEmptyValue(V(read)));
    EXPECT_EQ(L"", Stored(read.get()));
}

TEST_F(GPStringTest, VariantForm)
{
    auto string = NewString();
    auto variant = static_cast<IGPVariant*>(string.get());
    ASSERT_EQ(S_OK, variant->put_Value(Variant::FromI4(42).get()));
    EXPECT_EQ(L"42", Stored(string.get()));
    Variant value;
    ASSERT_EQ(S_OK, variant->get_Value(value.put()));
    EXPECT_EQ(VT_BSTR, value.vt());
    EXPECT_EQ(L"42", BstrView(value.get().bstrVal));
    // A VARIANT that cannot become text is refused before anything is overwritten, so "42"
    // remains.
    EXPECT_EQ(E_FAIL, variant->put_Value(Variant::Null().get()));
    EXPECT_EQ(L"42", Stored(string.get()));
}

TEST_F(GPStringTest, DatesAsTheLocaleWritesThem)
{
    auto string = NewString();
    auto variant = static_cast<IGPVariant*>(string.get());
    // Automation dates run from the year 100 to the end of 9999, that is from -657434 up to but
    // not including 2958466. The first two values lie just outside each end; all three are
    // accepted and stored as a placeholder text.
    for (DATE outside : {2958466.0, -657435.0, 3000000.0}) {
        ASSERT_EQ(S_OK, variant->put_Value(Variant::FromDate(outside).get()));
        EXPECT_EQ(L"<?>", Stored(string.get())) << outside;
    }
    // The two locales lay out dates differently, so a format fixed to either one would fail a
    // round.
    for (LCID locale : {LCID{0x0409}, LCID{0x0407}}) {
        SetUserDefaultLocaleForTests(locale);
        ASSERT_EQ(S_OK, variant->put_Value(Variant::FromDate(45293.5).get())); // 2 January 2024, noon
        EXPECT_EQ(LocaleText(2024, 1, 2, 12, 0), Stored(string.get())) << locale;
        ASSERT_EQ(S_OK, variant->put_Value(Variant::FromDate(45293.0).get()));
        EXPECT_EQ(LocaleText(2024, 1, 2, 0, 0), Stored(string.get())) << locale;
    }
    // Before the locale's dates begin the general conversion writes it.
    Variant early = Variant::FromDate(-200000.0);
    Variant expected;
    // -200000 days before the end of 1899 falls in the 14th century, while the system's date
    // formatting starts at 1601. The expected text therefore comes from the VARIANT conversion
    // itself and not from LocaleText.
    ASSERT_EQ(S_OK, early.ChangeTypeTo(expected, VT_BSTR));
    ASSERT_EQ(S_OK, variant->put_Value(early.get()));
    EXPECT_EQ(BstrView(expected.get().bstrVal), Stored(string.get()));
}

TEST_F(GPStringTest, DataType)
{
    auto type = ComPtr<GPStringType>::attach(new GPStringType(nullptr));
    auto dataType = static_cast<IGPDataType*>(type.get());
    EXPECT_EQ(L"GPString", TextOf(dataType, &IGPDataType::get_Name));
    EXPECT_EQ(L"String", TextOf(dataType, &IGPDataType::get_DisplayName));
    EXPECT_TRUE(QueryAs<IGPVariantType>(dataType));
    EXPECT_TRUE(QueryAs<IGPStringType>(dataType));

    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, dataType->CreateValue(BString(L"made").get(), value.put()));
    // The pointer from QueryAs is a temporary that lives until the whole statement ends, so
    // passing its raw pointer on is valid here.
    EXPECT_EQ(L"made", TextOf(QueryAs<IGPString>(value.get()).get(), &IGPString::get_Value));
    ASSERT_EQ(S_OK, dataType->CreateValue(nullptr, value.put()));
    EXPECT_TRUE(IsEmptyValue(value.get()));
}

} // namespace
} // namespace kavo
