/*
 * Checks the boolean value and its data type through each of their forms: text, number, stream,
 * XML, variant and copy. The value keeps the exact number it was given and an empty state beside
 * it. Tests therefore read the raw number with Stored, the printed form with TextOf and the state
 * with IsEmptyValue. Several tests begin from a known value, so that they can show a refused input
 * has changed nothing.
 */
#include "values/GPBoolean.h"

#include "com/com.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

namespace kavo {
namespace {

using namespace kavo::testing;
using teststreams::Bytes;

class GPBooleanTest : public ::testing::Test {
protected:
    testing::ScopedValueClasses classes_;

    // Without a number the object stays empty, which is a state of its own and not the same as
    // false.
    static ComPtr<GPBoolean> NewBoolean() { return ComPtr<GPBoolean>::attach(new GPBoolean(nullptr)); }
    // Takes numbers other than the two standard ones, such as 1 or 5, so tests can tell an
    // untouched value from a parsed one.
    static ComPtr<GPBoolean> NewBoolean(VARIANT_BOOL value)
    {
        auto boolean = NewBoolean();
        boolean->put_Value(value);
        return boolean;
    }
    // The class has several interface bases, so the cast picks the one that a helper expects. The
    // plain pointer adds no reference and is good only while the ComPtr lives. A temporary passed
    // inside a call lasts until that statement ends.
    static IGPValue* V(const ComPtr<GPBoolean>& b) { return static_cast<IGPValue*>(b.get()); }
    static IClone* C(const ComPtr<GPBoolean>& b) { return static_cast<IClone*>(b.get()); }
    static VARIANT_BOOL Stored(GPBoolean* boolean)
    {
        // 99 is a number no test stores, so a get_Value that writes nothing shows up.
        VARIANT_BOOL value = 99;
        EXPECT_EQ(S_OK, boolean->get_Value(&value));
        return value;
    }
};

TEST_F(GPBooleanTest, TextRule)
{
    struct Case {
        const wchar_t* text;
        HRESULT hr;
        VARIANT_BOOL value; // after starting from 5
        const wchar_t* printed;
    };
    // The words match in any letter case, and of the numbers just "1" and "0" are taken. Spaces
    // around a word are not trimmed, and "-1" is refused although VARIANT_TRUE is -1.
    const Case cases[] = {
        {L"true", S_OK, VARIANT_TRUE, L"true"},   {L"TRUE", S_OK, VARIANT_TRUE, L"true"},
        {L"tRuE", S_OK, VARIANT_TRUE, L"true"},   {L"1", S_OK, VARIANT_TRUE, L"true"},
        {L"false", S_OK, VARIANT_FALSE, L"false"}, {L"FaLsE", S_OK, VARIANT_FALSE, L"false"},
        {L"0", S_OK, VARIANT_FALSE, L"false"},    {L" true", E_FAIL, 5, L"true"},
        {L"true ", E_FAIL, 5, L"true"},           {L"yes", E_FAIL, 5, L"true"},
        {L"2", E_FAIL, 5, L"true"},               {L"-1", E_FAIL, 5, L"true"},
        {L"01", E_FAIL, 5, L"true"},
    };
    for (const auto& c : cases) {
        // 5 is neither VARIANT_TRUE nor VARIANT_FALSE, so finding it again proves the refused text
        // left the value alone. It prints as "true" because it is not zero.
        auto boolean = NewBoolean(5);
        ComPtr<IGPMessage> message;
        EXPECT_EQ(c.hr, V(boolean)->SetAsText(BString(c.text).get(), message.put())) << c.text;
        EXPECT_EQ(c.value, Stored(boolean.get())) << c.text;
        EXPECT_EQ(c.printed, TextOf(V(boolean))) << c.text;
        // The message is handed out either way and carries no number.
        ASSERT_TRUE(message) << c.text;
        // Set to -1 first, so that the 0 below must come from the message, for refused texts as
        // well.
        LONG code = -1;
        message->get_ErrorCode(&code);
        EXPECT_EQ(0, code) << c.text;
    }
}

TEST_F(GPBooleanTest, EmptyTextEmptiesTheValue)
{
    // A null string and one of length zero must behave alike. detach hands the second to the loop,
    // which frees it at the end; SysFreeString accepts null, so both cases share that call.
    for (BSTR text : {static_cast<BSTR>(nullptr), BString(L"").detach()}) {
        auto boolean = NewBoolean(VARIANT_TRUE);
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, V(boolean)->SetAsText(text, message.put()));
        EXPECT_TRUE(IsEmptyValue(V(boolean)));
        EXPECT_EQ(L"", TextOf(V(boolean)));
        // An emptied value reads as false, so this number alone cannot tell empty from false.
        EXPECT_EQ(VARIANT_FALSE, Stored(boolean.get()));
        // For IsDirty, S_OK means changed and S_FALSE means unchanged. Emptying counts as a
        // change.
        EXPECT_EQ(S_OK, boolean->IsDirty());
        SysFreeString(text);
    }
    auto boolean = NewBoolean(VARIANT_TRUE);
    EXPECT_EQ(E_POINTER, V(boolean)->SetAsText(BString(L"false").get(), nullptr));
    // The missing message pointer is noticed before the text is applied, so the value is still
    // true.
    EXPECT_EQ(VARIANT_TRUE, Stored(boolean.get()));
}

TEST_F(GPBooleanTest, StoresTheNumberItIsGivenExactly)
{
    // 1 and VARIANT_TRUE, which is -1, are both true but differ as numbers, and the checks below
    // depend on that difference.
    auto one = NewBoolean(1);
    auto minusOne = NewBoolean(VARIANT_TRUE);
    EXPECT_EQ(1, Stored(one.get()));
    EXPECT_EQ(L"true", TextOf(V(one)));
    Variant value;
    ASSERT_EQ(S_OK, static_cast<IGPVariant*>(one.get())->get_Value(value.put()));
    EXPECT_EQ(VT_BOOL, value.vt());
    // The variant form evens the number out: the stored 1 comes back as VARIANT_TRUE, while
    // get_Value on the boolean itself still gives 1.
    EXPECT_EQ(VARIANT_TRUE, value.get().boolVal);
    // Comparison works on the stored numbers, so two values that both print "true" can be unequal.
    EXPECT_FALSE(Equal(C(one), C(minusOne)));

    auto copy = NewBoolean();
    ASSERT_EQ(S_OK, C(copy)->Assign(C(one)));
    EXPECT_EQ(1, Stored(copy.get()));
    EXPECT_TRUE(Equal(C(copy), C(one)));
    // The number ends the stream with its low byte first, so 1 is saved as 01 00 and not rewritten
    // to the FF FF of VARIANT_TRUE.
    EXPECT_EQ((Bytes{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}), SavedBytes(V(one)));
}

TEST_F(GPBooleanTest, StreamForm)
{
    EXPECT_EQ((Bytes{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF}), SavedBytes(V(NewBoolean(VARIANT_TRUE))));
    // Against the line above, the two bytes before the number change from 00 00 to FF FF: they
    // carry the empty state, and the number itself is zero.
    EXPECT_EQ((Bytes{0x01, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}), SavedBytes(V(NewBoolean())));

    // Versions 0 and 1 read; the value comes back clean.
    for (BYTE version : {0, 1}) {
        // The target starts empty, so both the number and the end of the empty state must come
        // from the stream. Loading leaves the value unchanged in the sense of IsDirty.
        auto loaded = NewBoolean();
        ASSERT_EQ(S_OK, loaded->Load(teststreams::StreamOn({version, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF}).get()));
        EXPECT_EQ(VARIANT_TRUE, Stored(loaded.get()));
        EXPECT_FALSE(IsEmptyValue(V(loaded)));
        EXPECT_EQ(S_FALSE, loaded->IsDirty());
    }
    // Version 2 is refused before anything else is read.
    auto refused = teststreams::StreamOn({0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF});
    auto loaded = NewBoolean(5);
    EXPECT_EQ(E_FAIL, loaded->Load(refused.get()));
    EXPECT_EQ(5, Stored(loaded.get()));
    // Two bytes are the version field alone, which shows that reading stopped there. The 5 is kept
    // for the same reason.
    EXPECT_EQ(2u, PositionOf(refused.get()));
    // The last byte is cut off, so the number cannot be read in full and the load fails.
    EXPECT_EQ(E_FAIL, loaded->Load(teststreams::StreamOn({0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF}).get()));

    auto full = teststreams::NewBareStream();
    // The saved form takes eight bytes. With room for seven the last write falls short, and Save
    // must report that.
    full->capacity_ = 7;
    EXPECT_EQ(E_FAIL, NewBoolean(VARIANT_TRUE)->Save(full.get(), TRUE));
    EXPECT_EQ(E_POINTER, NewBoolean()->Save(nullptr, TRUE));
}

TEST_F(GPBooleanTest, XmlForm)
{
    const std::wstring xml = XmlOf(V(NewBoolean(VARIANT_TRUE)), L"Value");
    EXPECT_NE(std::wstring::npos, xml.find(L"xsi:type=\"typens:GPBoolean\""));
    EXPECT_NE(std::wstring::npos, xml.find(L"<Value>true</Value>"));
    const std::wstring empty = XmlOf(V(NewBoolean()), L"Value");
    // An empty value is marked by IsEmpty and has no Value element, so a reader cannot take it for
    // false.
    EXPECT_NE(std::wstring::npos, empty.find(L"<IsEmpty>true</IsEmpty>"));
    EXPECT_EQ(std::wstring::npos, empty.find(L"<Value>"));

    ComPtr<IGPBoolean> read;
    // No target object is passed in, so the reader has to make the object itself from what the XML
    // says.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IGPBoolean::iid, read.put_void()));
    VARIANT_BOOL value = 0;
    read->get_Value(&value);
    EXPECT_EQ(VARIANT_TRUE, value);

    auto target = NewBoolean(VARIANT_TRUE);
    // The target holds true beforehand, so being empty afterwards shows that reading replaces the
    // old state.
    ASSERT_EQ(S_OK, XmlDeserializeInto(empty.c_str(), V(target)));
    EXPECT_TRUE(IsEmptyValue(V(target)));
    // The first text says it is not empty but gives no value, and the second gives a word the text
    // rule refuses. Both must fail instead of falling back to a default.
    for (const wchar_t* bad : {L"<V><IsEmpty>false</IsEmpty></V>", L"<V><Value>perhaps</Value></V>"}) {
        auto boolean = NewBoolean(VARIANT_TRUE);
        EXPECT_EQ(E_FAIL, XmlDeserializeInto(bad, V(boolean))) << bad;
    }
    EXPECT_EQ(E_POINTER, NewBoolean()->Serialize(nullptr));
}

TEST_F(GPBooleanTest, VariantForm)
{
    auto boolean = NewBoolean();
    auto variant = static_cast<IGPVariant*>(boolean.get());
    Variant value;
    ASSERT_EQ(S_OK, variant->get_Value(value.put()));
    // An empty boolean still gives a variant of type VT_BOOL holding false, not an empty variant.
    EXPECT_EQ(VT_BOOL, value.vt());
    EXPECT_EQ(VARIANT_FALSE, value.get().boolVal);

    ASSERT_EQ(S_OK, variant->put_Value(Variant::FromString(L"True").get()));
    EXPECT_EQ(VARIANT_TRUE, Stored(boolean.get()));
    ASSERT_EQ(S_OK, variant->put_Value(Variant::FromI4(0).get()));
    EXPECT_EQ(VARIANT_FALSE, Stored(boolean.get()));
    // Storing 0 gives a real false, so the value is no longer empty although the number reads the
    // same as before.
    EXPECT_FALSE(IsEmptyValue(V(boolean)));
    // A null variant is refused like an unreadable text; it does not serve as a way to empty the
    // value.
    for (const Variant& bad : {Variant::Null(), Variant::FromString(L"maybe")}) {
        EXPECT_EQ(E_FAIL, variant->put_Value(bad.get()));
        EXPECT_EQ(VARIANT_FALSE, Stored(boolean.get()));
    }
}

TEST_F(GPBooleanTest, InterfacesAndCopies)
{
    auto boolean = NewBoolean(VARIANT_TRUE);
    ComPtr<IGPDescribe> describe;
    EXPECT_EQ(E_NOINTERFACE, V(boolean)->QueryInterface(IGPDescribe::iid, describe.put_void()));
    ComPtr<IPersist> persist;
    ASSERT_EQ(S_OK, V(boolean)->QueryInterface(IPersist::iid, persist.put_void()));
    // The interface handed out must be the IPersist beneath IPersistStream, and pointers are
    // compared to pin down that base.
    EXPECT_EQ(static_cast<IPersist*>(static_cast<IPersistStream*>(boolean.get())), persist.get());
    CLSID clsid{};
    ASSERT_EQ(S_OK, persist->GetClassID(&clsid));
    EXPECT_EQ(CLSID_GPBoolean, clsid);

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, C(boolean)->Clone(copy.put()));
    EXPECT_TRUE(Equal(C(boolean), copy.get()));
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, V(boolean)->get_DataType(type.put()));
    EXPECT_TRUE(QueryAs<IGPBooleanType>(type.get()));

    auto string = ComPtr<GPString>::attach(new GPString(nullptr));
    // A string value is the wrong class for Assign, so it is refused and the old number stays.
    // Comparing with it is no error and simply gives unequal.
    EXPECT_EQ(E_INVALIDARG, C(boolean)->Assign(static_cast<IClone*>(string.get())));
    EXPECT_EQ(VARIANT_TRUE, Stored(boolean.get()));
    EXPECT_FALSE(Equal(C(boolean), static_cast<IClone*>(string.get())));
}

TEST_F(GPBooleanTest, DataType)
{
    auto type = ComPtr<GPBooleanType>::attach(new GPBooleanType(nullptr));
    auto dataType = static_cast<IGPDataType*>(type.get());
    EXPECT_EQ(L"GPBoolean", TextOf(dataType, &IGPDataType::get_Name));
    EXPECT_EQ(L"Boolean", TextOf(dataType, &IGPDataType::get_DisplayName));
    EXPECT_TRUE(QueryAs<IGPVariantType>(dataType));
    ComPtr<IUnknown> none;
    EXPECT_EQ(E_NOINTERFACE, dataType->QueryInterface(IGPStringType::iid, none.put_void()));

    ComPtr<IGPValue> value;
    // The text goes through the same rule as SetAsText, so letter case is ignored. A text the rule
    // refuses makes CreateValue itself fail below.
    ASSERT_EQ(S_OK, dataType->CreateValue(BString(L"TRUE").get(), value.put()));
    EXPECT_EQ(L"true", TextOf(value.get()));
    EXPECT_EQ(E_FAIL, dataType->CreateValue(BString(L"maybe").get(), value.put()));

    auto stringType = ComPtr<GPStringType>::attach(new GPStringType(nullptr));
    ComPtr<IGPMessage> message;
    LONG messageType = -1;
    // The status is S_OK whether or not the type fits. The verdict is the kind of message:
    // informative for a match, error for a mismatch.
    ASSERT_EQ(S_OK, dataType->ValidateDataType(dataType, message.put()));
    message->get_Type(&messageType);
    EXPECT_EQ(GPMessageTypeInformative, messageType);
    ASSERT_EQ(S_OK, dataType->ValidateDataType(static_cast<IGPDataType*>(stringType.get()), message.put()));
    message->get_Type(&messageType);
    EXPECT_EQ(GPMessageTypeError, messageType);
    auto string = ComPtr<GPString>::attach(new GPString(nullptr));
    ASSERT_EQ(S_OK, dataType->ValidateValue(static_cast<IGPValue*>(string.get()), nullptr, message.put()));
    message->get_Type(&messageType);
    EXPECT_EQ(GPMessageTypeError, messageType);

    VARIANT_BOOL identical = VARIANT_FALSE;
    auto other = ComPtr<GPBooleanType>::attach(new GPBooleanType(nullptr));
    // Data types compare by object and not by class: two fresh boolean types are not identical,
    // and the type is identical to itself. Setting the flag to the opposite answer beforehand
    // would not be needed for the second call, which must turn false into true.
    ASSERT_EQ(S_OK, static_cast<IClone*>(type.get())->IsIdentical(static_cast<IClone*>(other.get()), &identical));
    EXPECT_EQ(VARIANT_FALSE, identical);
    ASSERT_EQ(S_OK, static_cast<IClone*>(type.get())->IsIdentical(static_cast<IClone*>(type.get()), &identical));
    EXPECT_EQ(VARIANT_TRUE, identical);
}

} // namespace
} // namespace kavo
