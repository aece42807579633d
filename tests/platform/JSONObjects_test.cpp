// The platform's JSON writer, reader, map and list objects: what the writer
// makes of its calls and refuses, the reader's token walk with its marks and
// caps, and the map and list objects taking a whole value from a reader.
#include "com/com.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/JSONReader.h"
#include "oxbase/JSONWriter.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/HostedGPUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// A failed creation is reported but does not stop the test. The ASSERT macros return without a
// value, so they cannot stand in a function that returns a pointer.
template <class I>
ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
    return object;
}

// The BString is a temporary, so the pointer from B(...).get() holds until the end of the full
// statement. Pass it straight into a call and never keep it in a variable.
BString B(const wchar_t* text) { return BString(text); }

std::wstring TextOf(IJSONWriter* writer)
{
    BString text;
    EXPECT_EQ(S_OK, writer->GetText(text.put()));
    return text.str();
}

TEST(JSONWriterTest, CallsMakeCompactTextWithQuotingDoneForThem)
{
    auto writer = Make<IJSONWriter>(CLSID_JSONWriterObject);
    ASSERT_EQ(S_OK, writer->BeginTextOutput());
    ASSERT_EQ(S_OK, writer->StartObject(nullptr));
    // Name and value are handed over unescaped. The quote, newline, tab and backslash come out as
    // JSON escapes, while the character 00e9 is written as itself.
    ASSERT_EQ(S_OK, writer->WriteStringMember(B(L"a\"b").get(), B(L"line\nquote\" tab\t \\ \x00e9").get()));
    // Raw text loses its outer blanks but keeps its spelling: 2.50 does not become 2.5, as it
    // would after a trip through a double.
    ASSERT_EQ(S_OK, writer->WriteRawMember(B(L"n").get(), B(L" 2.50 ").get()));
    ASSERT_EQ(S_OK, writer->WriteRawMember(B(L"o").get(), B(L"{ \"x\" : [1, true, null] }").get()));
    ASSERT_EQ(S_OK, writer->StartArray(B(L"list").get()));
    ASSERT_EQ(S_OK, writer->WriteString(B(L"").get()));
    ASSERT_EQ(S_OK, writer->StartArray(nullptr));
    // The sign survives because the raw number is copied as text; as an integer, -0 would turn
    // into 0.
    ASSERT_EQ(S_OK, writer->WriteRaw(B(L"-0").get()));
    ASSERT_EQ(S_OK, writer->EndArray());
    ASSERT_EQ(S_OK, writer->EndArray());
    ASSERT_EQ(S_OK, writer->StartObject(B(L"").get()));
    ASSERT_EQ(S_OK, writer->EndObject());
    ASSERT_EQ(S_OK, writer->EndObject());
    EXPECT_EQ(L"{\"a\\\"b\":\"line\\nquote\\\" tab\\t \\\\ \x00e9\",\"n\":2.50,\"o\":{\"x\":[1,true,null]},"
              L"\"list\":[\"\",[-0]],\"\":{}}",
              TextOf(writer.get()));

    // Starting again drops what was written.
    ASSERT_EQ(S_OK, writer->BeginTextOutput());
    ASSERT_EQ(S_OK, writer->WriteRaw(B(L"7").get()));
    EXPECT_EQ(L"7", TextOf(writer.get()));
}

// A raw text must be exactly one JSON value, and every call must fit where
// the text stands; a refused call writes nothing.
TEST(JSONWriterTest, RefusesWhatWouldBreakTheText)
{
    using Step = std::function<HRESULT(IJSONWriter*)>;
    // Each step runs just after an object was opened, so a member name is due. A bad raw text or a
    // missing name gives E_INVALIDARG; a call that does not fit the open structure gives
    // E_UNEXPECTED. The first case matters because 1,"n":2 would still leave well-formed text,
    // only with a member nobody asked for, so parsing the final result could not reveal it.
    const struct {
        const char* what;
        Step step;
        HRESULT expected;
    } cases[] = {
        {"raw text of two values", [](IJSONWriter* w) { return w->WriteRawMember(B(L"m").get(), B(L"1,\"n\":2").get()); },
         E_INVALIDARG},
        {"raw text closing the object", [](IJSONWriter* w) { return w->WriteRawMember(B(L"m").get(), B(L"1}").get()); },
         E_INVALIDARG},
        {"raw text that is no JSON", [](IJSONWriter* w) { return w->WriteRawMember(B(L"m").get(), B(L"2,5").get()); },
         E_INVALIDARG},
        {"raw not-a-number", [](IJSONWriter* w) { return w->WriteRawMember(B(L"m").get(), B(L"NaN").get()); },
         E_INVALIDARG},
        {"empty raw text", [](IJSONWriter* w) { return w->WriteRawMember(B(L"m").get(), nullptr); }, E_INVALIDARG},
        {"member without a name", [](IJSONWriter* w) { return w->WriteString(B(L"x").get()); }, E_INVALIDARG},
        {"end of an array in an object", [](IJSONWriter* w) { return w->EndArray(); }, E_UNEXPECTED},
        {"text before the end", [](IJSONWriter* w) {
             // The object opened before the step is still open, so there is no whole text to hand
             // out yet.
             BString text;
             return w->GetText(text.put());
         },
         E_UNEXPECTED},
    };
    for (const auto& c : cases) {
        // A new writer for each case keeps one refused step from touching the next.
        auto writer = Make<IJSONWriter>(CLSID_JSONWriterObject);
        ASSERT_EQ(S_OK, writer->StartObject(nullptr));
        EXPECT_EQ(c.expected, c.step(writer.get())) << c.what;
        // The same object must still take a member after the refusal. If the step had already put
        // out the name m or a comma before failing, the text compared below would not be exactly
        // {"k":1}.
        ASSERT_EQ(S_OK, writer->WriteRawMember(B(L"k").get(), B(L"1").get())) << c.what;
        ASSERT_EQ(S_OK, writer->EndObject()) << c.what;
        EXPECT_EQ(L"{\"k\":1}", TextOf(writer.get())) << c.what;
    }

    auto writer = Make<IJSONWriter>(CLSID_JSONWriterObject);
    // Outside an object a value has no name, so a named one is refused as a bad argument. The
    // writer stays empty and still takes the string that follows.
    EXPECT_EQ(E_INVALIDARG, writer->WriteStringMember(B(L"name").get(), B(L"at the top").get()));
    ASSERT_EQ(S_OK, writer->WriteString(B(L"one").get()));
    // One value at the top completes the text. A second value or a new array would make two roots,
    // and there is no open object to end.
    EXPECT_EQ(E_UNEXPECTED, writer->WriteString(B(L"two").get()));
    EXPECT_EQ(E_UNEXPECTED, writer->StartArray(nullptr));
    EXPECT_EQ(E_UNEXPECTED, writer->EndObject());
    EXPECT_EQ(L"\"one\"", TextOf(writer.get()));
}

// The fixture holds no state; each test walks a reader of its own. Kind and Is only look at the
// current token, while Name and Scalar also move past what they read, so the order of those calls
// is the order of the text.
class JSONReaderTest : public ::testing::Test {
protected:
    ComPtr<IJSONReader> Read(const wchar_t* text)
    {
        auto reader = Make<IJSONReader>(CLSID_JSONReaderObject);
        // The BString is gone once this statement ends, yet the walk comes later, so the reader
        // cannot depend on the caller's string staying alive.
        EXPECT_EQ(S_OK, reader->ReadFromText(B(text).get())) << text;
        return reader;
    }
    static JSONValueKind Kind(IJSONReader* reader)
    {
        JSONValueKind kind = kJSONNoValue;
        EXPECT_EQ(S_OK, reader->PeekValueKind(&kind));
        return kind;
    }
    // Takes the question as a pointer to a member function, so one helper serves all the IsXxx
    // methods. VARIANT_TRUE is -1, which is why the answer is compared with VARIANT_FALSE and not
    // with 1.
    static bool Is(IJSONReader* reader, HRESULT (IJSONReader::*question)(VARIANT_BOOL*))
    {
        VARIANT_BOOL answer = VARIANT_FALSE;
        EXPECT_EQ(S_OK, (reader->*question)(&answer));
        return answer != VARIANT_FALSE;
    }
    static std::wstring Name(IJSONReader* reader)
    {
        BString name;
        EXPECT_EQ(S_OK, reader->ReadPropertyName(name.put()));
        return name.str();
    }
    static std::wstring Scalar(IJSONReader* reader)
    {
        BString text;
        EXPECT_EQ(S_OK, reader->ReadValueText(text.put()));
        return text.str();
    }
};

TEST_F(JSONReaderTest, WalksTokensAndGivesScalarsAsWritten)
{
    // The 20 digits of "big" exceed a signed 64-bit integer and the precision of a double, so they
    // come back intact only if numbers stay text. Escapes inside strings are decoded instead.
    auto reader =
        Read(L" {\"n\": 1.50, \"big\": 12345678901234567890, \"e\": -2E+3, \"s\": \"a\\u00e9\\n\\\"\", "
             L"\"t\": true, \"z\": null, \"list\": [1, [2]], \"o\": {\"x\": {}}} ");
    EXPECT_EQ(kJSONObject, Kind(reader.get()));
    EXPECT_TRUE(Is(reader.get(), &IJSONReader::IsObjectStart));
    // SkipToken passes the opening brace alone, not the object behind it; SkipObject and SkipArray
    // pass a whole value.
    ASSERT_EQ(S_OK, reader->SkipToken());
    EXPECT_EQ(kJSONNoValue, Kind(reader.get())); // a member name comes next
    const struct {
        const wchar_t* name;
        JSONValueKind kind;
        const wchar_t* text;
    } scalars[] = {
        {L"n", kJSONNumber, L"1.50"},       {L"big", kJSONNumber, L"12345678901234567890"},
        {L"e", kJSONNumber, L"-2E+3"},      {L"s", kJSONString, L"a\x00e9\n\""},
        {L"t", kJSONBoolean, L"true"},      {L"z", kJSONNull, L"null"},
    };
    for (const auto& s : scalars) {
        EXPECT_EQ(s.name, Name(reader.get()));
        EXPECT_EQ(s.kind, Kind(reader.get())) << s.name;
        EXPECT_EQ(s.text, Scalar(reader.get())) << s.name;
    }
    EXPECT_EQ(L"list", Name(reader.get()));
    EXPECT_TRUE(Is(reader.get(), &IJSONReader::IsArrayStart));
    // The skip must end at the bracket matching the outer one. Stopping at the first closing
    // bracket, the one after 2, would leave the reader inside the list, and the name "o" could not
    // be read next.
    ASSERT_EQ(S_OK, reader->SkipArray());
    EXPECT_EQ(L"o", Name(reader.get()));
    ASSERT_EQ(S_OK, reader->SkipObject());
    EXPECT_TRUE(Is(reader.get(), &IJSONReader::IsObjectEnd));
    ASSERT_EQ(S_OK, reader->SkipToken());

    // At the end every question answers false and every move fails.
    EXPECT_EQ(kJSONNoValue, Kind(reader.get()));
    EXPECT_FALSE(Is(reader.get(), &IJSONReader::IsObjectEnd));
    EXPECT_EQ(E_UNEXPECTED, reader->SkipToken());
    BString text;
    EXPECT_EQ(E_UNEXPECTED, reader->ReadValueText(text.put()));
}

TEST_F(JSONReaderTest, MovesThatDoNotFitFailAndStayPut)
{
    auto reader = Read(L"{\"a\": [1]}");
    BString text;
    // The reader stands on the opening brace, where neither a name, a scalar nor an array can be
    // taken.
    EXPECT_EQ(E_UNEXPECTED, reader->ReadPropertyName(text.put()));
    EXPECT_EQ(E_UNEXPECTED, reader->ReadValueText(text.put()));
    EXPECT_EQ(E_UNEXPECTED, reader->SkipArray());
    ASSERT_EQ(S_OK, reader->SkipToken());
    // Past the brace a member name is due, so there is no object to skip. Reading "a" next shows
    // that this refusal moved nothing.
    EXPECT_EQ(E_UNEXPECTED, reader->SkipObject());
    EXPECT_EQ(L"a", Name(reader.get()));
    EXPECT_EQ(E_UNEXPECTED, reader->ReadValueText(text.put()));
    EXPECT_TRUE(Is(reader.get(), &IJSONReader::IsArrayStart));
}

TEST_F(JSONReaderTest, MarksAreTokenPositionsByName)
{
    auto reader = Read(L"[1, 2, 3]");
    ASSERT_EQ(S_OK, reader->SkipToken());
    // The mark lies before the 1, since a mark records the token that comes next, not the one last
    // read.
    ASSERT_EQ(S_OK, reader->MarkPosition(B(L"first").get()));
    EXPECT_EQ(L"1", Scalar(reader.get()));
    ASSERT_EQ(S_OK, reader->MarkPosition(B(L"second").get()));
    EXPECT_EQ(L"2", Scalar(reader.get()));
    ASSERT_EQ(S_OK, reader->ReturnToMark(B(L"first").get()));
    EXPECT_EQ(L"1", Scalar(reader.get()));
    // The reader has gone back and read the 1 again, so "first" now lies before the 2, the same
    // place as "second". That is why returning to either mark gives 2.
    ASSERT_EQ(S_OK, reader->MarkPosition(B(L"first").get())); // a new mark replaces the old one
    ASSERT_EQ(S_OK, reader->ReturnToMark(B(L"second").get()));
    EXPECT_EQ(L"2", Scalar(reader.get()));
    ASSERT_EQ(S_OK, reader->ReturnToMark(B(L"first").get()));
    EXPECT_EQ(L"2", Scalar(reader.get()));
    // An unknown name leaves the reader where it was, so the 3 is still next.
    EXPECT_EQ(E_INVALIDARG, reader->ReturnToMark(B(L"never").get()));
    EXPECT_EQ(L"3", Scalar(reader.get()));
    // Reading a new text drops the marks.
    ASSERT_EQ(S_OK, reader->ReadFromText(B(L"[]").get()));
    EXPECT_EQ(E_INVALIDARG, reader->ReturnToMark(B(L"first").get()));
}

TEST_F(JSONReaderTest, RefusesTextsThatAreNotOneValueWithinTheCaps)
{
    // The cap counts nested arrays including the outermost: 64 levels pass, 65 do not.
    const std::wstring deepest = std::wstring(64, L'[') + std::wstring(64, L']');
    const std::wstring tooDeep = std::wstring(65, L'[') + std::wstring(65, L']');
    const std::wstring lone{L'"', static_cast<wchar_t>(0xD800), L'"'};
    const std::wstring paired{L'"', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), L'"'};
    const struct {
        std::wstring text;
        HRESULT expected;
    } cases[] = {
        {deepest, S_OK},
        {tooDeep, E_INVALIDARG},
        {paired, S_OK},
        {lone, E_INVALIDARG},
        {L"\"\\ud800\"", E_INVALIDARG},
        {L"{} {}", E_INVALIDARG},
        {L"[1,]", E_INVALIDARG},
        {L"{\"a\":1 /* note */}", E_INVALIDARG},
        {L"", E_INVALIDARG},
        {L"#", E_INVALIDARG},
        {L" 5 ", S_OK},
    };
    for (const auto& c : cases) {
        auto reader = Make<IJSONReader>(CLSID_JSONReaderObject);
        EXPECT_EQ(c.expected, reader->ReadFromText(BString(c.text).get())) << c.text.size();
        if (FAILED(c.expected)) {
            // Preset to a real kind, so that kJSONNoValue below can only come from the call.
            JSONValueKind kind = kJSONObject;
            EXPECT_EQ(S_OK, reader->PeekValueKind(&kind));
            EXPECT_EQ(kJSONNoValue, kind); // a refused text leaves nothing to walk
        }
    }
    auto reader = Read(paired.c_str());
    // The two halves are joined into one character: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. The
    // comparison needs a wchar_t wide enough to hold that value in one unit.
    EXPECT_EQ(std::wstring(1, static_cast<wchar_t>(0x1F600)), Scalar(reader.get()));
}

TEST_F(JSONReaderTest, MapAndListObjectsTakeAWholeValueAndKeepItsNumbers)
{
    auto reader = Read(L"{\"m\": { \"x\" : 1.0, \"y\": [ 2e1 ] }, \"l\": [ {\"k\": \"v\"}, 3.25 ], \"s\": 1}");
    ASSERT_EQ(S_OK, reader->SkipToken());
    EXPECT_EQ(L"m", Name(reader.get()));

    auto list = Make<IJSONReadable>(CLSID_JSONListObject);
    // The refusal must not move the reader, because the map takes the same object from the same
    // place just after. The list object stays usable too and reads "l" later.
    EXPECT_EQ(E_UNEXPECTED, list->ReadFromReader(reader.get())); // an object, not an array
    auto map = Make<IJSONReadable>(CLSID_JSONMapObject);
    ASSERT_EQ(S_OK, map->ReadFromReader(reader.get()));
    BString text;
    ASSERT_EQ(S_OK, map.query<IJSONObject>()->ToJSONString(nullptr, text.put()));
    // Blanks between tokens are dropped, but 1.0 and 2e1 keep their spelling.
    EXPECT_EQ(L"{\"x\":1.0,\"y\":[2e1]}", text.str());

    EXPECT_EQ(L"l", Name(reader.get()));
    ASSERT_EQ(S_OK, list->ReadFromReader(reader.get()));
    ASSERT_EQ(S_OK, list.query<IJSONArray>()->ToJSONString(nullptr, text.put()));
    EXPECT_EQ(L"[{\"k\":\"v\"},3.25]", text.str());
    EXPECT_EQ(L"s", Name(reader.get()));

    // The map's members stay reachable by name.
    auto object = map.query<IJSONObject>();
    VARIANT_BOOL found = VARIANT_FALSE;
    ComPtr<IJSONObject> inner;
    // The member x exists but is a number. A value of another kind is reported through the flag,
    // with S_OK, so callers must check found and not just the HRESULT.
    EXPECT_EQ(S_OK, object->TryGetValueAsObject(B(L"x").get(), inner.put(), &found));
    EXPECT_FALSE(found);
    ASSERT_EQ(S_OK, object->AddString(B(L"z").get(), B(L"w").get()));
    ASSERT_EQ(S_OK, object->ToJSONString(nullptr, text.put()));
    // Only the new member is looked for; how x and y are spelled after a change is not fixed here.
    EXPECT_NE(std::wstring::npos, text.view().find(L"\"z\":\"w\""));

    // Text of the wrong kind is a bad argument here, whereas ReadFromReader answers E_UNEXPECTED
    // for the same mismatch.
    EXPECT_EQ(E_INVALIDARG, Make<IJSONArray>(CLSID_JSONListObject)->ParseString(B(L"{}").get()));
    EXPECT_EQ(E_INVALIDARG, object->ParseString(B(L"[]").get()));
}

TEST(JSONObjectsTest, MembersAndItemsOfEveryKindBuildOneText)
{
    auto object = Make<IJSONObject>(CLSID_JSONObject);
    ASSERT_EQ(S_OK, object->AddBoolean(B(L"b").get(), VARIANT_TRUE));
    ASSERT_EQ(S_OK, object->AddLong(B(L"n").get(), -7));
    ASSERT_EQ(S_OK, object->AddDouble(B(L"d").get(), 0.5));
    // JSON has no text for a double that is no finite number.
    ASSERT_EQ(S_OK, object->AddDouble(B(L"nan").get(), std::numeric_limits<double>::quiet_NaN()));
    ASSERT_EQ(S_OK, object->AddDouble(B(L"inf").get(), -std::numeric_limits<double>::infinity()));

    auto items = Make<IJSONArray>(CLSID_JSONListObject);
    ASSERT_EQ(S_OK, items->ParseString(B(L"[ 1.50 ]").get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, items->get_Count(&count));
    EXPECT_EQ(1, count);
    BString text;
    // Until it changes, the array keeps its numbers as written.
    ASSERT_EQ(S_OK, items->ToJSONString(nullptr, text.put()));
    EXPECT_EQ(L"[1.50]", text.str());
    // The first change ends the keeping of spellings: 1.50 appears as 1.5E0 in the final text,
    // while the added long stays plain digits.
    ASSERT_EQ(S_OK, items->AddLong(2));
    auto inner = Make<IJSONObject>(CLSID_JSONObject);
    ASSERT_EQ(S_OK, inner->AddString(B(L"k").get(), B(L"v").get()));
    ASSERT_EQ(S_OK, items->AddJSONObject(inner.get()));
    ASSERT_EQ(S_OK, items->get_Count(&count));
    EXPECT_EQ(3, count);
    ASSERT_EQ(S_OK, object->AddJSONArray(B(L"a").get(), items.get()));
    // The array's later changes do not reach the copy the object took.
    ASSERT_EQ(S_OK, items->AddLong(3));
    // A member added again keeps its place.
    ASSERT_EQ(S_OK, object->AddLong(B(L"n").get(), 8));

    ASSERT_EQ(S_OK, object->ToJSONString(nullptr, text.put()));
    // The second AddLong replaced -7 with 8 in the second place, the 3 added to items after the
    // copy is absent, and doubles take exponent form, so 0.5 reads 5E-1.
    EXPECT_EQ(L"{\"b\":true,\"n\":8,\"d\":5E-1,\"nan\":null,\"inf\":null,\"a\":[1.5E0,2,{\"k\":\"v\"}]}",
              text.str());
    // The text reads back.
    auto read = Make<IJSONObject>(CLSID_JSONObject);
    EXPECT_EQ(S_OK, read->ParseString(text.get()));

    EXPECT_EQ(E_POINTER, object->AddJSONArray(B(L"x").get(), nullptr));
    EXPECT_EQ(E_POINTER, items->AddJSONObject(nullptr));
    EXPECT_EQ(E_POINTER, items->get_Count(nullptr));
}

} // namespace

TEST(JSONObjectsTest, ArrayElementsComeAsVariantsOfTheirKind)
{
    auto items = Make<IJSONArray>(CLSID_JSONListObject);
    // The numbers sit on both sides of the integer limit: 7 fits a 32-bit LONG and comes as VT_I4,
    // while -2147483649 is one below the smallest LONG and comes as VT_R8.
    ASSERT_EQ(S_OK, items->ParseString(
                        B(L"[{\"url\":\"u\"},[1,2],\"s\",true,null,7,-2147483649,0.5,1e300]").get()));
    // Objects and arrays both arrive as VT_UNKNOWN, so a caller tells them apart by asking for
    // IJSONObject or IJSONArray.
    const VARTYPE kinds[] = {VT_UNKNOWN, VT_UNKNOWN, VT_BSTR, VT_BOOL, VT_NULL, VT_I4, VT_R8, VT_R8, VT_R8};
    for (LONG i = 0; i < LONG(std::size(kinds)); ++i) {
        VARIANT value;
        ASSERT_EQ(S_OK, items->get_Element(i, &value)) << i;
        EXPECT_EQ(kinds[i], value.vt) << i;
        // Each element may own a string or an interface reference, which must be released before
        // the VARIANT goes out of scope.
        VariantClear(&value);
    }

    VARIANT value;
    ASSERT_EQ(S_OK, items->get_Element(0, &value));
    ComPtr<IJSONObject> object;
    // QueryInterface gives object a reference of its own, separate from the one VariantClear
    // releases below.
    ASSERT_EQ(S_OK, value.punkVal->QueryInterface(IJSONObject::iid, reinterpret_cast<void**>(object.put())));
    BString text;
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(S_OK, object->TryGetValueAsString(B(L"url").get(), text.put(), &found));
    EXPECT_EQ(VARIANT_TRUE, found);
    EXPECT_EQ(L"u", text.str());
    VariantClear(&value);
    ASSERT_EQ(S_OK, items->get_Element(1, &value));
    ComPtr<IJSONArray> inner;
    ASSERT_EQ(S_OK, value.punkVal->QueryInterface(IJSONArray::iid, reinterpret_cast<void**>(inner.put())));
    EXPECT_EQ(S_OK, inner->ToJSONString(nullptr, text.put()));
    EXPECT_EQ(L"[1,2]", text.str());
    VariantClear(&value);
    ASSERT_EQ(S_OK, items->get_Element(5, &value));
    EXPECT_EQ(7, value.lVal);

    // Nine elements make 0 to 8 the valid range, so these are the nearest indexes outside it.
    for (LONG outside : {-1, 9})
        EXPECT_EQ(E_INVALIDARG, items->get_Element(outside, &value)) << outside;
    // The variant held the 7 before these calls, so a refused call resets it to empty instead of
    // leaving the old value to be taken for a result.
    EXPECT_EQ(VT_EMPTY, value.vt);
    EXPECT_EQ(E_POINTER, items->get_Element(0, nullptr));
}

// The record-set members of a layer definition are copied as written, in
// their own order: a number past a double's range stays its text, a
// repeated key keeps its last value, other members are left out.
TEST(JSONObjectsTest, RecordSetMembersOfADefinitionKeepTheirText)
{
    auto definition = Make<IJSONObject>(CLSID_JSONObject);
    // The exponent 40500 is far past a double's limit of about 1.8E308, so converting the number
    // would lose it. The key "name" comes twice, and after "fields".
    ASSERT_EQ(S_OK, definition->ParseString(B(LR"({"fields":[{"Stamp":8.5E40500}],"other":1,"name":"A","name":"Roads"})")
                                                .get()));
    auto target = Make<IJSONObject>(CLSID_JSONObject);
    ASSERT_EQ(S_OK, target->ParseString(B(LR"({"held":true})").get()));
    ASSERT_EQ(S_OK, HostedGPUtil::GetRecSetSpecificPropsFromDef(definition.get(), target.get()));
    BString text;
    ASSERT_EQ(S_OK, target->ToJSONString(nullptr, text.put()));
    // "Roads" wins as the later name, and name comes before fields although the definition has
    // them the other way round. The earlier member "held" is gone: the call replaces the target's
    // content and does not merge into it.
    EXPECT_EQ(LR"({"name":"Roads","fields":[{"Stamp":8.5E40500}]})", text.str());
}
