/*
 * These tests fix how a 64-bit whole-number value behaves toward its callers: its 32-bit view, its
 * variant, text, stream and XML forms, its copies, and the data type that creates it. The fixture
 * builds a value through the 64-bit setter and reads it back through the 64-bit getter, so a
 * number lost on the way through one of the other forms shows up as a wrong result. Much of the
 * code turns on one boundary: numbers that fit in 32 bits keep a narrow form in variants and XML,
 * and larger ones take a wide form. In streams the document version picks the width instead.
 * Failure cases start from a known number and check that it survives.
 */
#include "values/GPLong.h"

#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"
#include "values/NumberClasses.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace kavo::testing;
using namespace numbertests;
using kavo::GPDouble;
using kavo::GPLong;
using kavo::GPLongType;
using teststreams::Bytes;

// The smallest positive number that no longer fits a signed 32-bit LONG, whose maximum is
// 2147483647. A cut to 32 bits would turn it into -2147483648, so it exposes narrowing in the
// variant, stream and XML tests.
constexpr LONGLONG kTwoTo31 = 2147483648LL;
constexpr LONGLONG kMin64 = std::numeric_limits<LONGLONG>::min();
constexpr LONGLONG kMax64 = std::numeric_limits<LONGLONG>::max();

// The test framework builds a new fixture object for each test, so classes_ is constructed before
// a test body starts and destroyed after it ends. Helpers that create values rely on being called
// within that time.
class GPLongTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because the fatal ASSERT macros need a function returning
    // void. If the setter fails, the test goes on with whatever the new object holds.
    static ComPtr<IGPValue> NewValue(LONGLONG value)
    {
        auto number = New<GPLong, IGPLong>();
        EXPECT_EQ(S_OK, number->put_Int64Value(value));
        return number.query<IGPValue>();
    }
    // Accepts any interface pointer of the object, since it queries for IGPLong itself. That lets
    // the tests pass clones and freshly read values directly.
    static LONGLONG ValueOf(IUnknown* value)
    {
        // No test expects this number, so a getter that returns without writing its result cannot
        // pass unnoticed.
        LONGLONG number = -12345;
        EXPECT_EQ(S_OK, QueryAs<IGPLong>(value)->get_Int64Value(&number));
        return number;
    }

    ScopedNumberClasses classes_;
};

// ---------------------------------------------------------------------------
// Interfaces and the 64-bit rules

TEST_F(GPLongTest, AnswersTheFrameInterfacesAndItsOwnButNotDescribe)
{
    auto value = New<GPLong, IGPValue>();
    for (const IID* iid : {&IGPValue::iid, &IClone::iid, &IPersistStream::iid, &IPersist::iid,
                           &IXMLSerialize::iid, &IGPVariant::iid, &IGPLong::iid}) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(S_OK, value->QueryInterface(*iid, part.put_void()));
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(E_NOINTERFACE, value->QueryInterface(IGPDescribe::iid, none.put_void()));
    CLSID clsid{};
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(value.get())->GetClassID(&clsid));
    EXPECT_EQ(kavo::CLSID_GPLong, clsid);
}

TEST_F(GPLongTest, ThirtyTwoBitViewRefusesValuesOutsideItsRange)
{
    auto value = NewValue(kTwoTo31);
    auto number = QueryAs<IGPLong>(value.get());
    // Starts at 0 so that the -1 expected below must have been written by the failing call. A
    // caller that ignores E_FAIL would therefore see -1, not the low 32 bits of the number.
    LONG narrow = 0;
    EXPECT_EQ(E_FAIL, number->get_Value(&narrow));
    EXPECT_EQ(-1, narrow);
    // The variant type depends on the number held, not on the setter used: 2147483648 comes out as
    // VT_I8, while -5 further down comes out as VT_I4. Code reading the variant has to look at its
    // type before choosing llVal or lVal.
    Variant variant;
    ASSERT_EQ(S_OK, QueryAs<IGPVariant>(value.get())->get_Value(variant.put()));
    EXPECT_EQ(VT_I8, variant.vt());
    EXPECT_EQ(kTwoTo31, variant.get().llVal);

    ASSERT_EQ(S_OK, number->put_Value(-5));
    EXPECT_EQ(-5, ValueOf(value.get()));
    EXPECT_EQ(S_OK, number->get_Value(&narrow));
    EXPECT_EQ(-5, narrow);
    ASSERT_EQ(S_OK, QueryAs<IGPVariant>(value.get())->get_Value(variant.put()));
    EXPECT_EQ(VT_I4, variant.vt());
    EXPECT_EQ(-5, variant.get().lVal);
}

TEST_F(GPLongTest, VariantPutConvertsToSixtyFourBits)
{
    auto value = NewValue(1);
    auto variant = QueryAs<IGPVariant>(value.get());
    // 5000000000 is above the 32-bit range, so a conversion by way of LONG would fail here or lose
    // digits.
    EXPECT_EQ(S_OK, variant->put_Value(Variant::FromString(L"5000000000").get()));
    EXPECT_EQ(5000000000LL, ValueOf(value.get()));
    EXPECT_EQ(S_OK, variant->put_Value(Variant::FromR8(2.0).get()));
    EXPECT_EQ(2, ValueOf(value.get()));
    // Text that does not convert must fail before the stored number changes, so the 2 from the
    // previous put is still there.
    EXPECT_EQ(E_FAIL, variant->put_Value(Variant::FromString(L"many").get()));
    EXPECT_EQ(2, ValueOf(value.get()));
}

TEST_F(GPLongTest, SettingClearsEmptinessAndEmptyResetsToZero)
{
    // A new value is empty and its text is blank, although the number behind it reads as 0.
    // Emptiness is a state of its own: a value set to 0 has the text "0", as the next test shows.
    auto value = New<GPLong, IGPValue>();
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ(L"", TextOf(value.get()));
    ASSERT_EQ(S_OK, QueryAs<IGPLong>(value.get())->put_Value(3));
    EXPECT_FALSE(IsEmptyValue(value.get()));
    ASSERT_EQ(S_OK, value->Empty());
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ(0, ValueOf(value.get()));
}

// ---------------------------------------------------------------------------
// Text forms

TEST_F(GPLongTest, TextFormIsTheWholeNumber)
{
    // The last row is the smallest 64-bit number. It has no positive counterpart in the type, so a
    // writer that negates first and then prints digits would overflow on it.
    const struct {
        LONGLONG value;
        const wchar_t* text;
    } cases[] = {{0, L"0"}, {42, L"42"}, {-7, L"-7"}, {kTwoTo31, L"2147483648"}, {kMin64, L"-9223372036854775808"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, TextOf(NewValue(c.value).get())) << c.value;
}

TEST_F(GPLongTest, ReadsWholeNumbersOfTheLocale)
{
    // Blanks around the number and the thousands separator are accepted, and both 64-bit limits
    // still count as inside the range. The tests below take the first number past each limit.
    const struct {
        const wchar_t* text;
        LONGLONG value;
    } cases[] = {
        {L"42", 42},
        {L" 17 ", 17},
        {L"-9223372036854775808", kMin64},
        {L"9223372036854775807", kMax64},
        {L"1,000", 1000},
    };
    for (const auto& c : cases) {
        // No row expects -1, neither as the value nor as the code, so both must be written by the
        // call for the row to pass.
        auto value = NewValue(-1);
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(value.get(), c.text, code)) << c.text;
        EXPECT_EQ(0, code) << c.text;
        EXPECT_EQ(c.value, ValueOf(value.get())) << c.text;
    }
}

TEST_F(GPLongTest, TextThatIsNoWholeNumberKeepsTheValueAndReportsMessage834)
{
    // A single blank is an error, whereas a text of no characters empties the value in a later
    // test. The two must not be folded together by trimming the input first.
    for (const wchar_t* text : {L"abc", L"12abc", L" "}) {
        auto value = NewValue(kTwoTo31);
        BString input(text);
        ComPtr<IGPMessage> message;
        // The call itself succeeds even though the text is rejected; the rejection is carried by
        // the message. Callers that test only the HRESULT would miss it.
        EXPECT_EQ(S_OK, value->SetAsText(input.get(), message.put())) << text;
        ASSERT_TRUE(message);
        LONG code = 0;
        LONG type = 0;
        EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
        EXPECT_EQ(S_OK, message->get_Type(&type));
        EXPECT_EQ(834, code) << text;
        EXPECT_EQ(GPMessageTypeError, type);
        EXPECT_EQ(kTwoTo31, ValueOf(value.get())) << text;
    }
}

// A whole number beyond 64 bits is out of range, the limits in the message.
TEST_F(GPLongTest, TextBeyondTheLimitsKeepsTheValueAndReportsMessage854)
{
    // The first two rows are one past the upper and the lower limit. "1e30" is a whole number in
    // exponent form, so it counts as out of range (854) and not as text that is no number (834).
    for (const wchar_t* text : {L"9223372036854775808", L"-9223372036854775809", L"1e30"}) {
        auto value = NewValue(kTwoTo31);
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, value->SetAsText(BString(text).get(), message.put())) << text;
        ASSERT_TRUE(message);
        LONG code = 0;
        EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
        EXPECT_EQ(854, code) << text;
        BString description;
        EXPECT_EQ(S_OK, message->get_Description(description.put()));
        EXPECT_EQ(L"The value is out of the range from -9223372036854775808 to 9223372036854775807.",
                  description.view());
        EXPECT_EQ(kTwoTo31, ValueOf(value.get())) << text;
    }
}

TEST_F(GPLongTest, EmptyTextEmptiesAndNullMessageIsRefused)
{
    auto value = NewValue(5);
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(value.get(), L"", code));
    EXPECT_EQ(0, code);
    EXPECT_TRUE(IsEmptyValue(value.get()));

    auto kept = NewValue(5);
    BString text(L"6");
    // Without a place for the message the call is refused before the text is applied, so the valid
    // "6" does not replace the 5.
    EXPECT_EQ(E_POINTER, kept->SetAsText(text.get(), nullptr));
    EXPECT_EQ(5, ValueOf(kept.get()));
}

TEST_F(GPLongTest, DecimalCommaLocale)
{
    // 0x0407 is German (Germany), where the comma is the decimal separator. Writing adds no
    // grouping, so 1234567 comes out as plain digits, although reading accepts grouped digits.
    InFreshProcessWithLocale(0x0407, [] {
        EXPECT_EQ(L"1234567", TextOf(NewValue(1234567).get()));
        // The point groups thousands in this locale.
        auto value = NewValue(-1);
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(value.get(), L"1.000", code));
        EXPECT_EQ(0, code);
        EXPECT_EQ(1000, ValueOf(value.get()));
        // The same object is used again, so the 1000 checked below is what the previous call
        // stored and not the starting -1.
        EXPECT_EQ(S_OK, SetText(value.get(), L"zwei", code));
        EXPECT_EQ(834, code);
        EXPECT_EQ(1000, ValueOf(value.get()));
    });
}

// ---------------------------------------------------------------------------
// Stream form

TEST_F(GPLongTest, SaveVersionFollowsTheDocumentVersion)
{
    // Version 1 holds 4 bytes, version 2 holds 8.
    const struct {
        kavoTerrixVersion document;
        SHORT version;
    } cases[] = {
        {kavoTerrixVersionDesktop0, 1}, {kavoTerrixVersionDesktop17, 1}, {kavoTerrixVersionDesktop20, 1},
        {50, 1}, {kavoTerrixVersionVyn100, 1}, {kavoTerrixVersionVyn205, 1}, {310, 1}, {320, 2},
        {kavoTerrixVersionVyn370, 2},
    };
    for (const auto& c : cases) {
        Bytes bytes;
        ASSERT_EQ(S_OK, SaveFor(c.document, NewValue(-5).get(), bytes)) << c.document;
        // Both forms begin with six bytes, the version first, and end with the number in
        // little-endian two's complement. For -5 that is FB followed by FF bytes, three of them in
        // the narrow form and seven in the wide one, giving 10 or 14 bytes in total.
        const Bytes expected = c.version == 1
                                   ? Bytes{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF}
                                   : Bytes{0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFB, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(expected, bytes) << c.document;
    }
}

TEST_F(GPLongTest, SaveOfAWideValueInTheNarrowFormFailsBeforeWritingAnything)
{
    auto value = NewValue(kTwoTo31);
    Bytes bytes;
    // 2147483648 cannot be held in the 4 bytes this document version allows. The range has to be
    // checked before the header goes out, or the stream would be left with a header and no number
    // behind it.
    EXPECT_EQ(E_FAIL, SaveFor(kavoTerrixVersionDesktop20, value.get(), bytes));
    EXPECT_TRUE(bytes.empty());
    // S_OK from IsDirty means there are unsaved changes. A failed save must not clear that state,
    // or the caller would believe the number had been stored.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(value.get())->IsDirty());

    // A stream never told a version is written for the current document.
    EXPECT_EQ((Bytes{0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0}),
              SavedBytes(value.get()));
}

TEST_F(GPLongTest, LoadReadsFourBytesForVersionOneAndEightOtherwise)
{
    // In the first row version 1 takes FE FF FF FF as -2 and stops at position 10, leaving the AA
    // bytes for the next reader. The second row carries version 0 and still takes eight bytes: the
    // low half 1 and the high half 1 give 0x100000001.
    const struct {
        Bytes bytes;
        LONGLONG value;
        ULONGLONG position; // where reading stops
    } cases[] = {
        {{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA}, -2, 10},
        {{0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0x01, 0, 0, 0}, 0x100000001LL, 14},
        {{0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x80}, kMin64, 14},
    };
    for (const auto& c : cases) {
        auto value = NewValue(9);
        auto stream = teststreams::StreamOn(c.bytes);
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(value.get())->Load(stream.get()));
        EXPECT_EQ(c.value, ValueOf(value.get()));
        EXPECT_EQ(c.position, PositionOf(stream.get()));
    }
}

TEST_F(GPLongTest, LoadRefusesNewerVersionsAndShortStreams)
{
    auto value = NewValue(9);
    auto persist = QueryAs<IPersistStream>(value.get());
    // Version 3 is refused as soon as the two version bytes are read, which is why the stream
    // stands at position 2 and not behind the header.
    auto newer = teststreams::StreamOn({0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(E_FAIL, persist->Load(newer.get()));
    EXPECT_EQ(2u, PositionOf(newer.get()));

    // Version 2 calls for eight bytes of number and only four follow, so the load must fail and
    // not accept half a number.
    auto shortStream = teststreams::StreamOn({0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(E_FAIL, persist->Load(shortStream.get()));
}

TEST_F(GPLongTest, StreamRoundTripKeepsEmptiness)
{
    // An empty value is saved with FF FF where the filled values above have 00 00, followed by a
    // zero number. Loading it over a value holding 4 makes that one empty, and IsDirty then gives
    // S_FALSE because the object matches its stream.
    auto value = New<GPLong, IGPValue>();
    const Bytes bytes = SavedBytes(value.get());
    EXPECT_EQ((Bytes{0x02, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}), bytes);
    auto loaded = NewValue(4);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_TRUE(IsEmptyValue(loaded.get()));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());
}

// ---------------------------------------------------------------------------
// XML form

TEST_F(GPLongTest, XmlWritesValueForThirtyTwoBitsAndValue64Beyond)
{
    // 2147483647 is the last number written as Value and 2147483648 the first written as Value64.
    // Each row is then read back, so both element forms are shown to keep the number.
    const struct {
        LONGLONG value;
        const wchar_t* element;
    } cases[] = {{-7, L"<Value>-7</Value>"},
                 {2147483647, L"<Value>2147483647</Value>"},
                 {kTwoTo31, L"<Value64 xsi:type=\"xs:long\">2147483648</Value64>"},
                 {kMin64, L"<Value64 xsi:type=\"xs:long\">-9223372036854775808</Value64>"}};
    for (const auto& c : cases) {
        const std::wstring xml = XmlOf(NewValue(c.value).get(), L"Item");
        EXPECT_NE(std::wstring::npos, xml.find(L"xsi:type=\"typens:GPLong\"")) << xml;
        EXPECT_NE(std::wstring::npos, xml.find(c.element)) << xml;

        ComPtr<IGPValue> read;
        ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IGPValue::iid, read.put_void()));
        EXPECT_EQ(c.value, ValueOf(read.get()));
    }
}

TEST_F(GPLongTest, XmlReadsValueThenValue64AndFailsWithoutEither)
{
    // The opening part shared by the rows. It states that the value is not empty, so the body has
    // to supply a number; the last row, with no body, fails for that reason.
    const wchar_t* head = L"<Item xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          L"xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                          L"xmlns:typens=\"http://www.kavo.com/schemas/Terrix/3.7\" "
                          L"xsi:type=\"typens:GPLong\"><IsEmpty>false</IsEmpty>";
    // Value is tried first, so 12 wins over 99 when both are present. If Value cannot be read, as
    // with "x", Value64 is used and gives -3. When neither gives a number the read fails and the
    // object keeps the 1 it started with.
    const struct {
        const wchar_t* body;
        HRESULT status;
        LONGLONG value;
    } cases[] = {
        {L"<Value>12</Value><Value64 xsi:type=\"xs:long\">99</Value64>", S_OK, 12},
        {L"<Value64 xsi:type=\"xs:long\">5000000000</Value64>", S_OK, 5000000000LL},
        // A Value that does not fit in 32 bits does not count.
        {L"<Value>3000000000</Value>", E_FAIL, 1},
        {L"<Value>x</Value><Value64 xsi:type=\"xs:long\">-3</Value64>", S_OK, -3},
        {L"<Value64>abc</Value64>", E_FAIL, 1},
        {L"", E_FAIL, 1},
    };
    for (const auto& c : cases) {
        auto value = NewValue(1);
        const std::wstring xml = std::wstring(head) + c.body + L"</Item>";
        EXPECT_EQ(c.status, XmlDeserializeInto(xml.c_str(), value.get())) << c.body;
        EXPECT_EQ(c.value, ValueOf(value.get())) << c.body;
    }
}

TEST_F(GPLongTest, XmlOfAnEmptyValueHasNoValueChild)
{
    const std::wstring xml = XmlOf(New<GPLong, IGPValue>().get(), L"Item");
    // Value64 contains the letters "Value" as well, so one search rules out both elements. It
    // would also trip over any new tag or attribute with those letters in its name.
    EXPECT_EQ(std::wstring::npos, xml.find(L"Value"));
    auto read = NewValue(3);
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_TRUE(IsEmptyValue(read.get()));
}

// ---------------------------------------------------------------------------
// Copies and equality

TEST_F(GPLongTest, CopiesKeepAllSixtyFourBits)
{
    // One bit above the low half plus a 5 in the low half. A copy cut to 32 bits would hold just
    // 5, the number used below for the value that must compare unequal.
    auto value = NewValue(0x100000005LL);
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(value.get())->Clone(copy.put()));
    EXPECT_EQ(0x100000005LL, ValueOf(copy.get()));
    EXPECT_TRUE(Equal(value.get(), copy.get()));

    auto target = New<GPLong, IClone>();
    ASSERT_EQ(S_OK, target->Assign(QueryAs<IClone>(value.get()).get()));
    EXPECT_EQ(0x100000005LL, ValueOf(target.get()));

    // Values that agree in their low 32 bits only differ.
    auto near = NewValue(5);
    EXPECT_FALSE(Equal(value.get(), near.get()));

    // Identity asks whether both pointers are the same object, not whether the numbers agree, so
    // an equal clone is still not identical. The variable starts as VARIANT_TRUE so that the call
    // has to write the answer.
    VARIANT_BOOL identical = VARIANT_TRUE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(value.get())->IsIdentical(copy.get(), &identical));
    EXPECT_EQ(VARIANT_FALSE, identical);
}

TEST_F(GPLongTest, OtherKindsAreNeitherAssignedNorEqual)
{
    // Both objects hold 2, so the refusal and the inequality can come only from the difference in
    // kind.
    auto value = NewValue(2);
    auto other = New<GPDouble, IGPDouble>();
    ASSERT_EQ(S_OK, other->put_Value(2.0));
    auto otherClone = other.query<IClone>();
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(value.get())->Assign(otherClone.get()));
    EXPECT_EQ(2, ValueOf(value.get()));
    EXPECT_FALSE(Equal(value.get(), otherClone.get()));
}

// ---------------------------------------------------------------------------
// Data type

TEST_F(GPLongTest, DataTypeNamesTheKindAndCreatesValues)
{
    auto type = New<GPLongType, IGPDataType>();
    EXPECT_EQ(L"GPLong", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Long", TextOf(type.get(), &IGPDataType::get_DisplayName));
    for (const IID* iid : {&IGPDataType::iid, &IClone::iid, &IGPLongType::iid, &IGPVariantType::iid}) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(S_OK, type->QueryInterface(*iid, part.put_void()));
    }

    // A text above the 32-bit range shows that creation through the data type keeps the 64 bits
    // too.
    BString text(L"5000000000");
    ComPtr<IGPValue> created;
    ASSERT_EQ(S_OK, type->CreateValue(text.get(), created.put()));
    EXPECT_EQ(5000000000LL, ValueOf(created.get()));

    ComPtr<IGPMessage> message;
    // After the first check this holds VARIANT_FALSE, so the VARIANT_TRUE expected at the end has
    // to come from the second message.
    VARIANT_BOOL error = VARIANT_TRUE;
    ASSERT_EQ(S_OK, type->ValidateValue(created.get(), nullptr, message.put()));
    ASSERT_EQ(S_OK, message->IsError(&error));
    EXPECT_EQ(VARIANT_FALSE, error);
    // A type of another kind does not make the call fail. As with text input, the verdict is in
    // the message, so its error state has to be asked for.
    ASSERT_EQ(S_OK, type->ValidateDataType(New<kavo::GPDoubleType, IGPDataType>().get(), message.put()));
    ASSERT_EQ(S_OK, message->IsError(&error));
    EXPECT_EQ(VARIANT_TRUE, error);
}

} // namespace
