/*
 * Checks a double value and its data type through their COM interfaces: text, variant, stream,
 * XML, copies and equality. NewValue sets a number through IGPDouble and hands back IGPValue, and
 * ValueOf reads it again, so a test can pass one object through several forms. Refused text leaves
 * the number alone and is reported in a message beside S_OK, while refused variants, streams and
 * XML return a failure code. Emptiness is kept apart from the number: an empty value still reads
 * as 0.0.
 */
#include "values/GPDouble.h"

#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"
#include "values/NumberClasses.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace kavo::testing;
using namespace numbertests;
using kavo::GPDouble;
using kavo::GPDoubleType;
using kavo::GPLong;
using teststreams::Bytes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Sign clear, exponent bits all ones and the top fraction bit set. NaN compares unequal to itself,
// so the tests compare these bits instead of using EXPECT_EQ on the doubles.
constexpr std::uint64_t kQuietNaNBits = 0x7FF8000000000000;

// Common ground for the tests below. Values travel as IGPValue, and the helpers query the narrower
// interface whenever they need the number itself.
class GPDoubleTest : public ::testing::Test {
protected:
    // Setting a number clears the empty flag, so NewValue(0.0) is a value that holds zero and not
    // an empty one. A test that needs an empty value has to create GPDouble directly.
    ComPtr<IGPValue> NewValue(double value)
    {
        auto number = New<GPDouble, IGPDouble>();
        EXPECT_EQ(S_OK, number->put_Value(value));
        return number.query<IGPValue>();
    }
    static double ValueOf(IGPValue* value)
    {
        // An unlikely starting number makes a getter that returns S_OK without writing its result
        // show up in the comparison.
        double number = -12345.0;
        EXPECT_EQ(S_OK, QueryAs<IGPDouble>(value)->get_Value(&number));
        return number;
    }
    // Compares representations where == cannot help: it tells 0.0 from -0.0 and one NaN from
    // another.
    static std::uint64_t BitsOf(IGPValue* value) { return std::bit_cast<std::uint64_t>(ValueOf(value)); }

    ScopedNumberClasses classes_;
};

// ---------------------------------------------------------------------------
// Interfaces and emptiness

TEST_F(GPDoubleTest, AnswersTheFrameInterfacesAndItsOwnButNotDescribe)
{
    auto value = New<GPDouble, IGPValue>();
    for (const IID* iid : {&IGPValue::iid, &IClone::iid, &IPersistStream::iid, &IXMLSerialize::iid,
                           &IGPVariant::iid, &IGPDouble::iid}) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(S_OK, value->QueryInterface(*iid, part.put_void()));
    }
    ComPtr<IUnknown> persist;
    ASSERT_EQ(S_OK, value->QueryInterface(IPersist::iid, persist.put_void()));
    // IPersist is the base of IPersistStream, and asking for either must yield the same pointer.
    EXPECT_EQ(static_cast<void*>(persist.get()), static_cast<void*>(QueryAs<IPersistStream>(value.get()).get()));

    ComPtr<IUnknown> none;
    EXPECT_EQ(E_NOINTERFACE, value->QueryInterface(IGPDescribe::iid, none.put_void()));
    EXPECT_EQ(E_NOINTERFACE, value->QueryInterface(IDocumentVersionSupport::iid, none.put_void()));

    CLSID clsid{};
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(value.get())->GetClassID(&clsid));
    EXPECT_EQ(kavo::CLSID_GPDouble, clsid);
}

TEST_F(GPDoubleTest, SettingClearsEmptinessAndEmptyResetsToZero)
{
    auto value = New<GPDouble, IGPValue>();
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ(L"", TextOf(value.get()));

    ASSERT_EQ(S_OK, QueryAs<IGPDouble>(value.get())->put_Value(4.0));
    EXPECT_FALSE(IsEmptyValue(value.get()));
    // IsDirty answers S_OK for changed and S_FALSE for unchanged, so S_OK here means that setting
    // the number marked the value as changed.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(value.get())->IsDirty());

    ASSERT_EQ(S_OK, value->Empty());
    EXPECT_TRUE(IsEmptyValue(value.get()));
    // The earlier 4.0 must not survive under the empty flag; the getter still succeeds and gives
    // zero.
    EXPECT_EQ(0.0, ValueOf(value.get()));
    EXPECT_EQ(L"", TextOf(value.get()));
}

// ---------------------------------------------------------------------------
// Text forms (the user locale is en-US unless a test says otherwise)

TEST_F(GPDoubleTest, PrintsTheVariantTextWhenItReadsBackElseTheShortestExactText)
{
    // The exponent shows which path wrote the text. 1e20 survives the variant text and prints as
    // "1E+20"; 123456789012345678.0 needs 17 digits, so it takes the exact path and prints with a
    // small "e+17". Likewise 0.1 + 0.2 cut to 15 digits would be 0.3, which is a different double.
    const struct {
        double value;
        const wchar_t* text;
    } cases[] = {
        {2.5, L"2.5"},
        {3.0, L"3"},
        {-0.0, L"-0"},
        {0.1, L"0.1"},
        {1e20, L"1E+20"},
        // The variant text keeps 15 digits, which do not read back.
        {0.1 + 0.2, L"0.30000000000000004"},
        {123456789012345678.0, L"1.2345678901234568e+17"},
        // NaN and both infinities print as the locale's not-a-number text.
        {kNaN, L"NaN"},
        {kInfinity, L"NaN"},
        {-kInfinity, L"NaN"},
    };
    for (const auto& c : cases) {
        auto value = NewValue(c.value);
        EXPECT_EQ(c.text, TextOf(value.get())) << c.value;
    }
}

TEST_F(GPDoubleTest, ReadsEitherSeparatorAndTheLongestLeadingNumber)
{
    // Reading stops at the first character that cannot continue the number, and what follows is
    // ignored: "7 8" gives 7 and "1,5,7" gives 1.5. Leading blanks are skipped and hexadecimal is
    // accepted. The last row is the smallest positive double, which has to be read as a number and
    // not refused for being tiny.
    const struct {
        const wchar_t* text;
        double value;
    } cases[] = {
        {L"2.5", 2.5},
        {L"2,5", 2.5},
        // Only the first comma becomes a point; the number ends at the second.
        {L"1,5,7", 1.5},
        {L"-3.25e2", -325.0},
        {L"  42abc", 42.0},
        {L"7 8", 7.0},
        {L"0x10", 16.0},
        {L"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    };
    for (const auto& c : cases) {
        // Starting from -1.0, which is none of the expected numbers, shows that each text really
        // replaced the value.
        auto value = NewValue(-1.0);
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(value.get(), c.text, code)) << c.text;
        EXPECT_EQ(0, code) << c.text;
        EXPECT_EQ(c.value, ValueOf(value.get())) << c.text;
        EXPECT_FALSE(IsEmptyValue(value.get()));
    }
}

TEST_F(GPDoubleTest, TextThatIsNoNumberKeepsTheValueAndReportsMessage828)
{
    // These have no leading number, or one that cannot be kept. "e5" has an exponent without
    // digits before it, "1e-400" is too small for a double and is refused instead of becoming
    // zero, and the spellings of infinity are refused whatever their case or sign.
    for (const wchar_t* text : {L"abc", L",", L" ", L"e5", L"--1", L"1e-400", L"inf", L"-inf", L"+inf", L"-Infinity",
                                L"INF 5"}) {
        auto value = NewValue(7.5);
        BString input(text);
        ComPtr<IGPMessage> message;
        // The return code is S_OK even though the text is refused, so a caller has to look at the
        // message to learn of the failure.
        EXPECT_EQ(S_OK, value->SetAsText(input.get(), message.put())) << text;
        ASSERT_TRUE(message);
        LONG code = 0;
        LONG type = 0;
        EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
        EXPECT_EQ(S_OK, message->get_Type(&type));
        EXPECT_EQ(828, code) << text;
        EXPECT_EQ(GPMessageTypeError, type);
        EXPECT_EQ(7.5, ValueOf(value.get())) << text;
    }
}

// A number beyond the double's range is out of range.
TEST_F(GPDoubleTest, TextBeyondTheLimitsKeepsTheValueAndReportsMessage854)
{
    // The largest double is about 1.8e308, so both texts overflow. They get a code of their own,
    // unlike "1e-400", which is reported as 828.
    for (const wchar_t* text : {L"1e999", L"-1e999"}) {
        auto value = NewValue(7.5);
        LONG code = 0;
        EXPECT_EQ(S_OK, SetText(value.get(), text, code)) << text;
        EXPECT_EQ(854, code) << text;
        EXPECT_EQ(7.5, ValueOf(value.get())) << text;
    }
}

TEST_F(GPDoubleTest, NotANumberTextReadsAsQuietNaNAndNaNsAreEqual)
{
    auto value = NewValue(1.0);
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(value.get(), L"NaN", code));
    EXPECT_EQ(0, code);
    EXPECT_EQ(kQuietNaNBits, BitsOf(value.get()));
    EXPECT_EQ(L"NaN", TextOf(value.get()));

    // A NaN with the sign bit and the lowest fraction bit set. Its bits differ from those read
    // from the text, yet the two values must compare equal.
    auto other = NewValue(std::bit_cast<double>(std::uint64_t{0xFFF8000000000001}));
    EXPECT_TRUE(Equal(value.get(), other.get()));
}

TEST_F(GPDoubleTest, EmptyTextEmptiesAndNullMessageIsRefused)
{
    auto value = NewValue(5.0);
    ComPtr<IGPMessage> message;
    // A null BSTR counts as empty text, so this empties the value. A message is still handed back
    // although nothing went wrong.
    ASSERT_EQ(S_OK, value->SetAsText(nullptr, message.put()));
    EXPECT_TRUE(message);
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ(0.0, ValueOf(value.get()));

    auto kept = NewValue(5.0);
    BString text(L"6");
    // Without a place for the message the call is refused before the text takes effect, which is
    // why the value is still 5 and not 6.
    EXPECT_EQ(E_POINTER, kept->SetAsText(text.get(), nullptr));
    EXPECT_EQ(5.0, ValueOf(kept.get()));
}

TEST_F(GPDoubleTest, DecimalCommaLocale)
{
    // The body runs under the German locale, whose decimal separator is a comma. It captures this
    // because NewValue is a member function that is not static.
    InFreshProcessWithLocale(0x0407, [this] {
        // The variant text "2,5" does not read back under this process's
        // runtime, which reads points; the exact text is written instead.
        const struct {
            double value;
            const wchar_t* text;
        } printed[] = {{3.0, L"3"}, {2.5, L"2.5"}, {-1250.0, L"-1250"}, {1e20, L"1E+20"}, {kNaN, L"NaN"}};
        // 3.0 and -1250.0 have no separator in their text, so the locale makes no difference to
        // them; 2.5 is the row that does depend on it.
        for (const auto& c : printed) {
            auto value = NewValue(c.value);
            EXPECT_EQ(c.text, TextOf(value.get())) << c.value;
        }

        // The point is the other separator now and becomes a comma, at
        // which this process's runtime ends the number.
        const struct {
            const wchar_t* text;
            double value;
        } read[] = {{L"7.25", 7.0}, {L"12", 12.0}, {L"-4e2", -400.0}};
        // "7.25" is turned into "7,25" and read as far as the comma, giving 7 with code 0: the
        // lost fraction is not reported.
        for (const auto& c : read) {
            auto value = NewValue(-1.0);
            LONG code = -1;
            EXPECT_EQ(S_OK, SetText(value.get(), c.text, code));
            EXPECT_EQ(0, code) << c.text;
            EXPECT_EQ(c.value, ValueOf(value.get())) << c.text;
        }
        auto value = NewValue(1.0);
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(value.get(), L"NaN", code));
        EXPECT_EQ(kQuietNaNBits, BitsOf(value.get()));
        EXPECT_EQ(S_OK, SetText(value.get(), L"x1", code));
        EXPECT_EQ(828, code);
    });
}

TEST_F(GPDoubleTest, NotANumberTextIsTheLocales)
{
    InFreshProcessWithLocale(0x0419, [this] {
        // The character 00A0 is a no-break space, so this text does not match one written with an
        // ordinary blank. The same text has to print for NaN and read back as NaN.
        const std::wstring text = L"\x043D\x0435\x00A0\x0447\x0438\x0441\x043B\x043E";
        auto value = NewValue(kNaN);
        EXPECT_EQ(text, TextOf(value.get()));

        auto read = NewValue(1.0);
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(read.get(), text.c_str(), code));
        EXPECT_EQ(0, code);
        EXPECT_EQ(kQuietNaNBits, BitsOf(read.get()));
    });
}

// ---------------------------------------------------------------------------
// Variant form

TEST_F(GPDoubleTest, VariantFormIsR8AndConvertsWhatItIsGiven)
{
    auto value = NewValue(2.25);
    auto variant = QueryAs<IGPVariant>(value.get());
    Variant out;
    ASSERT_EQ(S_OK, variant->get_Value(out.put()));
    // The variant carries the number as VT_R8, whatever type was put in.
    EXPECT_EQ(VT_R8, out.vt());
    EXPECT_EQ(2.25, out.get().dblVal);

    EXPECT_EQ(S_OK, variant->put_Value(Variant::FromI4(7).get()));
    EXPECT_EQ(7.0, ValueOf(value.get()));
    EXPECT_EQ(S_OK, variant->put_Value(Variant::FromString(L"1.5").get()));
    EXPECT_EQ(1.5, ValueOf(value.get()));
    // Unlike SetAsText, put_Value has no message to fill, so unreadable text comes back as E_FAIL.
    // The 1.5 set just before must remain.
    EXPECT_EQ(E_FAIL, variant->put_Value(Variant::FromString(L"abc").get()));
    EXPECT_EQ(1.5, ValueOf(value.get()));
}

// ---------------------------------------------------------------------------
// Stream form

TEST_F(GPDoubleTest, StreamLayoutIsVersionBasePartAndEightBytes)
{
    // Each form is 14 bytes, low byte first: two for the version, four for the base part, eight
    // for the number. The last two bytes of the base part are the empty flag, 0xFFFF when set. 2.5
    // is 0x4004000000000000, so its bytes end in 04 40. A change here means that streams already
    // saved no longer match.
    const struct {
        bool empty;
        double value;
        Bytes bytes;
    } cases[] = {
        {false, 2.5, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0x04, 0x40}},
        {false, -1.0, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF}},
        {true, 0.0, {0x01, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The empty case cannot go through NewValue, because setting even 0.0 would clear the
        // flag.
        auto value = c.empty ? New<GPDouble, IGPValue>() : NewValue(c.value);
        const Bytes bytes = SavedBytes(value.get());
        EXPECT_EQ(c.bytes, bytes);
        // Saving also clears the changed mark, which NewValue had set.
        EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(value.get())->IsDirty());

        // The target holds 99.0 and is not empty, so a load that skipped either the number or the
        // flag would be noticed.
        auto loaded = NewValue(99.0);
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
        EXPECT_EQ(c.empty, IsEmptyValue(loaded.get()));
        EXPECT_EQ(c.value, ValueOf(loaded.get()));
        EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());
    }
}

TEST_F(GPDoubleTest, LoadReadsVersionZeroAndRefusesNewerOrShortStreams)
{
    auto value = NewValue(8.0);
    auto persist = QueryAs<IPersistStream>(value.get());

    // Version 0 has the same layout as version 1 and differs only in its first two bytes.
    auto zero = teststreams::StreamOn({0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0x04, 0x40});
    ASSERT_EQ(S_OK, persist->Load(zero.get()));
    EXPECT_EQ(2.5, ValueOf(value.get()));

    // A newer version is refused before anything else is read.
    auto newer = teststreams::StreamOn({0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0x04, 0x40});
    EXPECT_EQ(E_FAIL, persist->Load(newer.get()));
    // A position of 2 means that the version was read and nothing after it. This leaves the value
    // untouched, still with the 2.5 from the load above.
    EXPECT_EQ(2u, PositionOf(newer.get()));
    EXPECT_EQ(2.5, ValueOf(value.get()));

    // The version and the base part are complete, but only four of the number's eight bytes
    // follow, so the failure comes while the number is being read.
    auto shortStream = teststreams::StreamOn({0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(E_FAIL, persist->Load(shortStream.get()));
}

TEST_F(GPDoubleTest, SaveFailsWhenTheStreamRefusesBytes)
{
    auto value = NewValue(2.5);
    auto stream = teststreams::NewBareStream();
    // The whole form takes 14 bytes. With room for 9, the first six fit and the number does not,
    // and Save must report that and not return S_OK for a cut-off stream.
    stream->capacity_ = 9;
    EXPECT_EQ(E_FAIL, QueryAs<IPersistStream>(value.get())->Save(stream.get(), TRUE));
}

// ---------------------------------------------------------------------------
// XML form

TEST_F(GPDoubleTest, XmlFormIsTypedGPDoubleWithAValueChild)
{
    auto value = NewValue(2.5);
    const std::wstring xml = XmlOf(value.get(), L"Item");
    EXPECT_NE(std::wstring::npos, xml.find(L"xsi:type=\"typens:GPDouble\""));
    EXPECT_NE(std::wstring::npos, xml.find(std::wstring(L"xmlns:typens=\"") + c_xml_ns_kavo + L"\""));
    EXPECT_NE(std::wstring::npos, xml.find(L"<Value>2.5</Value>"));

    ComPtr<IGPValue> read;
    // The call names only the IGPValue interface, so the class to create has to come from the type
    // attribute in the XML.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IGPValue::iid, read.put_void()));
    EXPECT_EQ(2.5, ValueOf(read.get()));
    EXPECT_FALSE(IsEmptyValue(read.get()));
}

TEST_F(GPDoubleTest, XmlOfAnEmptyValueHasNoValueChild)
{
    auto value = New<GPDouble, IGPValue>();
    ComPtr<IXMLSerializeData> data;
    ASSERT_EQ(S_OK, CreateXmlWriter(L"Item", data.put()));
    ASSERT_EQ(S_OK, QueryAs<IXMLSerialize>(value.get())->Serialize(data.get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, data->GetElementCount(&count));
    // IsEmpty is the one child written. A "Value" of 0 would be misleading here, since the zero is
    // only what an empty value reads as.
    ASSERT_EQ(1, count);
    BString name;
    ASSERT_EQ(S_OK, data->GetElementName(0, name.put()));
    EXPECT_EQ(L"IsEmpty", name.str());

    BString xml;
    ASSERT_EQ(S_OK, XmlDataToText(data.get(), xml.put()));
    // Starting with 3.0 shows that reading the empty form empties a value that was set before.
    auto read = NewValue(3.0);
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_TRUE(IsEmptyValue(read.get()));
}

TEST_F(GPDoubleTest, XmlWithoutAReadableValueFails)
{
    // IsEmpty is false in this opening, which makes a readable "Value" child necessary. The three
    // endings leave it out, give it text that is no number, and put the number under another name.
    const wchar_t* head = L"<Item xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          L"xmlns:typens=\"http://www.kavo.com/schemas/Terrix/3.7\" "
                          L"xsi:type=\"typens:GPDouble\"><IsEmpty>false</IsEmpty>";
    for (const wchar_t* tail : {L"</Item>", L"<Value>abc</Value></Item>", L"<Other>1</Other></Item>"}) {
        auto value = NewValue(3.0);
        const std::wstring xml = std::wstring(head) + tail;
        EXPECT_EQ(E_FAIL, XmlDeserializeInto(xml.c_str(), value.get())) << tail;
    }
}

// ---------------------------------------------------------------------------
// Copies and equality

TEST_F(GPDoubleTest, CloneIsAnEqualIndependentCopy)
{
    auto value = NewValue(6.5);
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(value.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(value.get(), copy.get()));

    // Starts as the opposite of the first expected answer, and the second call expects the
    // opposite again, so both calls must write their result. IsIdentical asks whether the two are
    // the same object: the clone is equal but not identical.
    VARIANT_BOOL identical = VARIANT_TRUE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(value.get())->IsIdentical(copy.get(), &identical));
    EXPECT_EQ(VARIANT_FALSE, identical);
    EXPECT_EQ(S_OK, QueryAs<IClone>(value.get())->IsIdentical(QueryAs<IClone>(value.get()).get(), &identical));
    EXPECT_EQ(VARIANT_TRUE, identical);

    // Changing the clone must not reach the original, which keeps 6.5.
    ASSERT_EQ(S_OK, QueryAs<IGPDouble>(copy.get())->put_Value(1.0));
    EXPECT_EQ(6.5, ValueOf(value.get()));
}

TEST_F(GPDoubleTest, EqualityComparesValuesThenEmptiness)
{
    // Equality follows the number and not its bits: 0.0 equals -0.0 although they print
    // differently, and NaN equals NaN although == says otherwise.
    const struct {
        double a;
        double b;
        bool equal;
    } cases[] = {
        {1.5, 1.5, true}, {0.0, -0.0, true}, {kNaN, kNaN, true}, {1.0, 2.0, false}, {kNaN, 0.0, false},
    };
    for (const auto& c : cases) {
        auto a = NewValue(c.a);
        auto b = NewValue(c.b);
        EXPECT_EQ(c.equal, Equal(a.get(), b.get())) << c.a << " " << c.b;
    }

    // Both objects read as 0.0, so the empty flag is the only thing that can tell them apart.
    auto empty = New<GPDouble, IClone>();
    auto zero = NewValue(0.0);
    EXPECT_FALSE(Equal(empty.get(), zero.get()));
}

TEST_F(GPDoubleTest, AssignTakesValueAndEmptinessAndRefusesOtherKinds)
{
    auto source = NewValue(4.25);
    auto target = New<GPDouble, IClone>();
    ASSERT_EQ(S_OK, target->Assign(QueryAs<IClone>(source.get()).get()));
    EXPECT_EQ(4.25, ValueOf(QueryAs<IGPValue>(target.get()).get()));

    // The target holds 4.25 by now, so copying from an empty source has to bring the empty flag
    // across as well as the number.
    auto emptySource = New<GPDouble, IClone>();
    ASSERT_EQ(S_OK, target->Assign(emptySource.get()));
    EXPECT_TRUE(IsEmptyValue(QueryAs<IGPValue>(target.get()).get()));

    auto other = New<GPLong, IClone>();
    auto kept = NewValue(3.0);
    // A GPLong is refused although it too is a number; Assign does not convert between kinds, and
    // the target keeps 3.0.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(kept.get())->Assign(other.get()));
    EXPECT_EQ(3.0, ValueOf(kept.get()));
    EXPECT_FALSE(Equal(kept.get(), other.get()));
}

// ---------------------------------------------------------------------------
// Data type

TEST_F(GPDoubleTest, DataTypeNamesTheKindAndCreatesValues)
{
    auto type = New<GPDoubleType, IGPDataType>();
    EXPECT_EQ(L"GPDouble", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Double", TextOf(type.get(), &IGPDataType::get_DisplayName));
    EXPECT_EQ(c_kavoDataTypeHelpfile, TextOf(type.get(), &IGPDataType::get_HelpFile));
    for (const IID* iid : {&IGPDataType::iid, &IClone::iid, &IGPVariantType::iid, &IGPDoubleType::iid}) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(S_OK, type->QueryInterface(*iid, part.put_void()));
    }

    // The comma is accepted here just as in SetAsText, so creating a value from text follows the
    // same reading rule.
    BString text(L"2,5");
    ComPtr<IGPValue> created;
    ASSERT_EQ(S_OK, type->CreateValue(text.get(), created.put()));
    EXPECT_EQ(2.5, ValueOf(created.get()));

    // The link runs both ways: the type creates the value, and the value answers with a type of
    // the same kind.
    ComPtr<IGPDataType> ofValue;
    ASSERT_EQ(S_OK, created->get_DataType(ofValue.put()));
    ASSERT_TRUE(ofValue);
    EXPECT_TRUE(QueryAs<IGPDoubleType>(ofValue.get()));
}

TEST_F(GPDoubleTest, DataTypeAcceptsDoublesOnly)
{
    auto type = New<GPDoubleType, IGPDataType>();
    // Validation returns S_OK for a match and a mismatch alike, and the verdict is in the message.
    // A caller that tests only the return code would accept a wrong type.
    auto isError = [](IGPMessage* message) {
        VARIANT_BOOL error = VARIANT_FALSE;
        EXPECT_EQ(S_OK, message->IsError(&error));
        return error != VARIANT_FALSE;
    };

    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, type->ValidateDataType(New<GPDoubleType, IGPDataType>().get(), message.put()));
    EXPECT_FALSE(isError(message.get()));
    ASSERT_EQ(S_OK, type->ValidateDataType(New<kavo::GPLongType, IGPDataType>().get(), message.put()));
    EXPECT_TRUE(isError(message.get()));

    ASSERT_EQ(S_OK, type->ValidateValue(NewValue(1.0).get(), nullptr, message.put()));
    EXPECT_FALSE(isError(message.get()));
    // A GPLong is turned down for its kind, although its number could be held by a double.
    ASSERT_EQ(S_OK, type->ValidateValue(New<GPLong, IGPValue>().get(), nullptr, message.put()));
    EXPECT_TRUE(isError(message.get()));
}

} // namespace
