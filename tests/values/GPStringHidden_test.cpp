/*
 * Tests a string value that shows a mask when read as a value but keeps, stores and copies the
 * real text. Text travels in two forms: the escaped one, where a line break is a backslash and an
 * n, and the real one with line feeds, and the fixture reads each through a different interface.
 * The cases follow a text from the setters through escaping, streams, XML, copying and the
 * replacement offered to older documents.
 */
#include "values/GPStringHidden.h"

#include "com/com.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

namespace kavo {
namespace {

using namespace kavo::testing;
using teststreams::Bytes;

class GPStringHiddenTest : public ::testing::Test {
protected:
    testing::ScopedValueClasses classes_;

    // A hidden string holding the real text (set through the variant form,
    // which stores the text as it is apart from escapes).
    static ComPtr<GPStringHidden> NewHidden(const wchar_t* escaped = nullptr)
    {
        auto hidden = ComPtr<GPStringHidden>::attach(new GPStringHidden(nullptr));
        if (escaped)
            static_cast<IGPStringHidden*>(hidden.get())->put_Value(BString(escaped).get());
        return hidden;
    }
    static IGPValue* V(const ComPtr<GPStringHidden>& h) { return static_cast<IGPValue*>(h.get()); }
    static IClone* C(const ComPtr<GPStringHidden>& h) { return static_cast<IClone*>(h.get()); }
    // IGPString, IGPStringHidden and IGPVariant each have a get_Value, so the cast decides which
    // form comes back; this one writes a break as backslash and n.
    static std::wstring Escaped(GPStringHidden* hidden)
    {
        return TextOf(static_cast<IGPString*>(hidden), &IGPString::get_Value);
    }
    static std::wstring Real(GPStringHidden* hidden)
    {
        Variant value;
        EXPECT_EQ(S_OK, static_cast<IGPVariant*>(hidden)->get_Value(value.put()));
        EXPECT_EQ(VT_BSTR, value.vt());
        return std::wstring(BstrView(value.get().bstrVal));
    }
};

TEST_F(GPStringHiddenTest, LineBreaksAreEscaped)
{
    struct Case {
        const wchar_t* real;
        const wchar_t* escaped;
    };
    // Once a text holds a line feed, carriage returns count as breaks too: both breaks in
    // "a\rb\nc" are escaped, a return and line feed together make one break, and a return at the
    // very end is dropped.
    const Case cases[] = {
        {L"no breaks", L"no breaks"},
        {L"cr\ralone", L"cr\ralone"}, // no line feed: unchanged
        {L"a\nb", L"a\\nb"},
        {L"a\r\nb\nc", L"a\\nb\\nc"},
        {L"a\rb\nc", L"a\\nb\\nc"},
        {L"a\nb\r", L"a\\nb"},
        {L"\n", L"\\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.escaped, EscapeLineBreaks(c.real)) << c.escaped;
    // A doubled backslash is not an escape: of the last three characters, the first backslash
    // stays and the second joins the n to give a line feed.
    EXPECT_EQ(L"a\nb\n\\\n", UnescapeLineBreaks(L"a\\nb\\n\\\\n"));
    EXPECT_EQ(L"\\", UnescapeLineBreaks(L"\\"));
}

TEST_F(GPStringHiddenTest, TheTextIsMaskedButKeptReal)
{
    auto hidden = NewHidden(L"line one\\nline two");
    // The real text has 17 characters, yet the mask is five asterisks; once emptied, the value
    // reads as no text instead of the mask.
    EXPECT_EQ(L"*****", TextOf(V(hidden)));
    EXPECT_EQ(L"line one\\nline two", Escaped(hidden.get()));
    EXPECT_EQ(L"line one\nline two", Real(hidden.get()));
    EXPECT_EQ(L"line one\\nline two",
              TextOf(static_cast<IGPStringHidden*>(hidden.get()), &IGPStringHidden::get_Value));

    ASSERT_EQ(S_OK, V(hidden)->Empty());
    EXPECT_EQ(L"", TextOf(V(hidden)));
}

TEST_F(GPStringHiddenTest, SetAsTextHandsOutNoMessage)
{
    auto hidden = NewHidden();
    // The sentinel points to no object and is only compared, so it stays a raw pointer: a ComPtr
    // would call Release on it. Finding it unchanged proves that a successful call does not write
    // the parameter.
    IGPMessage* sentinel = reinterpret_cast<IGPMessage*>(0x1234);
    IGPMessage* message = sentinel;
    ASSERT_EQ(S_OK, V(hidden)->SetAsText(BString(L"pass\\nword").get(), &message));
    EXPECT_EQ(sentinel, message);
    EXPECT_EQ(L"pass\nword", Real(hidden.get()));
    EXPECT_EQ(E_POINTER, V(hidden)->SetAsText(BString(L"x").get(), nullptr));
}

TEST_F(GPStringHiddenTest, StoredFormsHoldTheRealText)
{
    auto hidden = NewHidden(L"a\\nb");
    const Bytes bytes = SavedBytes(V(hidden));
    // The bytes are compared whole, so a change of layout fails here even if saving and loading
    // still agree with each other.
    EXPECT_EQ((Bytes{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x61, 0x00, 0x0A, 0x00, 0x62,
                     0x00}),
              bytes);
    auto loaded = NewHidden();
    ASSERT_EQ(S_OK, LoadFrom(V(loaded), bytes));
    EXPECT_EQ(L"a\nb", Real(loaded.get()));

    const std::wstring xml = XmlOf(V(hidden), L"Secret");
    // The type written is GPString, not the hidden class, and the value is neither masked nor
    // escaped.
    EXPECT_NE(std::wstring::npos, xml.find(L"xsi:type=\"typens:GPString\""));
    EXPECT_NE(std::wstring::npos, xml.find(L"<Value>a\nb</Value>"));
    auto read = NewHidden();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), V(read)));
    EXPECT_EQ(L"a\nb", Real(read.get()));
}

TEST_F(GPStringHiddenTest, OlderDocumentsReceiveAPlainString)
{
    auto hidden = NewHidden(L"real\\ntext");
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so the check passes only if the call writes its
    // answer.
    VARIANT_BOOL supported = 7;
    ASSERT_EQ(S_OK, hidden->IsSupportedAtVersion(369, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    ASSERT_EQ(S_OK, hidden->IsSupportedAtVersion(370, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);

    ComPtr<IUnknown> replacement;
    ASSERT_EQ(S_OK, hidden->ConvertToSupportedObject(369, replacement.put()));
    auto string = QueryAs<IGPString>(replacement.get());
    ASSERT_TRUE(string);
    // The replacement must not answer to the hidden interface, or the older document would get the
    // kind of value it does not support.
    EXPECT_FALSE(QueryAs<IGPStringHidden>(replacement.get()));
    EXPECT_EQ(L"real\ntext", TextOf(string.get(), &IGPString::get_Value));
}

TEST_F(GPStringHiddenTest, CopiesAndComparisons)
{
    // A copy holds line feeds where the source had carriage returns.
    auto source = NewHidden();
    // Through IGPVariant the text goes in unescaped, lone return included. The copy then equals
    // what escaping and unescaping "a\rb\nc" would give.
    static_cast<IGPVariant*>(source.get())->put_Value(Variant::FromString(L"a\rb\nc").get());
    auto copy = NewHidden();
    ASSERT_EQ(S_OK, C(copy)->Assign(C(source)));
    EXPECT_EQ(L"a\nb\nc", Real(copy.get()));

    EXPECT_TRUE(Equal(C(NewHidden(L"Secret\\nOne")), C(NewHidden(L"sECRET\\none"))));
    auto plain = ComPtr<GPString>::attach(new GPString(nullptr));
    plain->put_Value(BString(L"Secret").get());
    // The texts match, but a value of another class is neither equal nor accepted by Assign.
    EXPECT_FALSE(Equal(C(NewHidden(L"Secret")), static_cast<IClone*>(plain.get())));
    EXPECT_EQ(E_INVALIDARG, C(copy)->Assign(static_cast<IClone*>(plain.get())));
}

TEST_F(GPStringHiddenTest, DataTypeCreatesValuesThroughTheHiddenInterface)
{
    auto type = ComPtr<GPStringHiddenType>::attach(new GPStringHiddenType(nullptr));
    auto dataType = static_cast<IGPDataType*>(type.get());
    EXPECT_EQ(L"GPStringHidden", TextOf(dataType, &IGPDataType::get_Name));
    EXPECT_EQ(L"String Hidden", TextOf(dataType, &IGPDataType::get_DisplayName));
    EXPECT_TRUE(QueryAs<IGPStringHiddenType>(dataType));
    EXPECT_TRUE(QueryAs<IGPVariantType>(dataType));

    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, dataType->CreateValue(BString(L"x\\ny").get(), value.put()));
    Variant real;
    QueryAs<IGPVariant>(value.get())->get_Value(real.put());
    EXPECT_EQ(L"x\ny", BstrView(real.get().bstrVal));
    // A null text still makes a value, while a null place for the result is an error.
    ASSERT_EQ(S_OK, dataType->CreateValue(nullptr, value.put()));
    EXPECT_TRUE(value);
    EXPECT_EQ(E_POINTER, dataType->CreateValue(nullptr, nullptr));
}

} // namespace
} // namespace kavo
