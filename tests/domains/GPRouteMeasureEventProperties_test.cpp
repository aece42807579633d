/*
 * Exercises a value that describes route events by four texts: the route identifier field, the
 * event type, and the from and to measure fields. Made fills them through the setters and
 * MembersOf reads them back as one Members object, so a test compares all four at once. The tests
 * cover the text form, emptiness, completeness and validation, XML, the stream form and copying.
 * Much of the detail is in what stays: several ways of emptying or partly reading a value leave
 * earlier members in place.
 */
#include "domains/GPRouteMeasureEventProperties.h"

#include "com/com.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "platform/TestStreams.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo {
namespace {

using namespace kavo::testing;
using Props = IGPRouteMeasureEventProperties;

// This comparison respects case, unlike the value's own IsEqual, so the tests also notice a change
// of spelling such as "Line" to "LINE".
struct Members {
    std::wstring route, type, from, to;
    friend bool operator==(const Members&, const Members&) = default;
};

// Found by gtest through argument-dependent lookup when a comparison fails. The wide strings go
// through PrintToString because a narrow stream can't print them directly.
void PrintTo(const Members& m, std::ostream* os)
{
    *os << ::testing::PrintToString(m.route) << "|" << ::testing::PrintToString(m.type) << "|"
        << ::testing::PrintToString(m.from) << "|" << ::testing::PrintToString(m.to);
}

class GPRouteMeasureEventPropertiesTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;

    static ComPtr<Props> NewValue() { return New<GPRouteMeasureEventProperties, Props>(); }

    // The setters take whatever they are given, so invalid combinations can be built too, such as
    // an unknown type or an empty route.
    static ComPtr<Props> Made(const Members& m)
    {
        auto value = NewValue();
        EXPECT_EQ(S_OK, value->put_RouteIDFieldName(BString(m.route).get()));
        EXPECT_EQ(S_OK, value->put_EventType(BString(m.type).get()));
        EXPECT_EQ(S_OK, value->put_FromMeasureFieldName(BString(m.from).get()));
        EXPECT_EQ(S_OK, value->put_ToMeasureFieldName(BString(m.to).get()));
        return value;
    }

    static Members MembersOf(Props* value)
    {
        return {TextOf(value, &Props::get_RouteIDFieldName), TextOf(value, &Props::get_EventType),
                TextOf(value, &Props::get_FromMeasureFieldName), TextOf(value, &Props::get_ToMeasureFieldName)};
    }

    // The numbered error of the type's validation (0 for none), and
    // whether the message reports an error at all.
    static LONG Validate(IUnknown* value, bool& error)
    {
        auto type = New<GPRouteMeasureEventPropertiesType, IGPDataType>();
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, type->ValidateValue(QueryAs<IGPValue>(value).get(), nullptr, message.put()));
        // Starts at -1 so that a code which was not read can't pass for 0, no error.
        LONG code = -1;
        VARIANT_BOOL isError = VARIANT_FALSE;
        EXPECT_TRUE(message);
        // error is left untouched on this path, so callers set it before the call.
        if (!message)
            return -1;
        EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
        EXPECT_EQ(S_OK, message->IsError(&isError));
        error = isError != VARIANT_FALSE;
        return code;
    }
};

// With no "; " in the text, blanks separate the pieces, as in "R Point M1". Pieces replace members
// by position, and a missing piece leaves its member alone: "X" on the line event changes only the
// route. The unknown type "Arc" is skipped, so the old type stays. Five pieces are too many and
// clear all four members.
TEST_F(GPRouteMeasureEventPropertiesTest, TextIsCutByPositionAndReplacesOnlyWhatItNames)
{
    const Members line{L"R", L"Line", L"M1", L"M2"};
    struct Case {
        const wchar_t* text;
        bool fromLine; // starts as the line event above, else new
        Members expected;
        bool empty;
        // A point event prints no to-measure field even when it holds one: "S; Point; N" on the
        // line event keeps M2 but leaves it out. "R;; Point" has no from-measure field and so
        // prints with a trailing separator.
        const wchar_t* printed;
    } cases[] = {
        {L"R; Line; M1; M2", false, line, false, L"R; Line; M1; M2"},
        {L"R Point M1", false, {L"R", L"Point", L"M1", L""}, false, L"R; Point; M1"},
        {L"R; point; M1", false, {L"R", L"point", L"M1", L""}, false, L"R; point; M1"},
        {L"R; Arc; M1", false, {L"R", L"", L"M1", L""}, true, L""},
        {L"R; Arc; M1", true, {L"R", L"Line", L"M1", L"M2"}, false, L"R; Line; M1; M2"},
        {L"A; B; C; D; E", true, {}, true, L""},
        {L"S; Point; N", true, {L"S", L"Point", L"N", L"M2"}, false, L"S; Point; N"},
        // "; " is the separator only where the blank follows the semicolon.
        {L"R;; Point", false, {L"R;", L"Point", L"", L""}, false, L"R;; Point; "},
        {L"R; ; Point", false, {L"R", L"", L"Point", L""}, true, L""},
        // A separator at the end starts no empty piece.
        {L"X; Line; ", true, {L"X", L"Line", L"M1", L"M2"}, false, L"X; Line; M1; M2"},
        {L"X", true, {L"X", L"Line", L"M1", L"M2"}, false, L"X; Line; M1; M2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)) + (c.fromLine ? " on a line event" : ""));
        auto value = c.fromLine ? Made(line) : NewValue();
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(value.get(), c.text, code));
        // Neither the skipped type nor the text with too many pieces is reported as an error.
        EXPECT_EQ(0, code);
        EXPECT_EQ(c.expected, MembersOf(value.get()));
        EXPECT_EQ(c.empty, IsEmptyValue(value.get()));
        EXPECT_EQ(c.printed, TextOf(value.get()));
        EXPECT_EQ(S_OK, QueryAs<IPersistStream>(value.get())->IsDirty());
    }
}

TEST_F(GPRouteMeasureEventPropertiesTest, EmptyTextEmptiesThroughTheBaseAndKeepsTheMembers)
{
    auto value = Made({L"R", L"Line", L"M1", L"M2"});
    LONG code = -1;
    EXPECT_EQ(S_OK, SetText(value.get(), L"", code));
    // The empty flag is separate from the members: the value counts as empty here while all four
    // texts are still set.
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ((Members{L"R", L"Line", L"M1", L"M2"}), MembersOf(value.get()));

    // The measure setters leave emptiness alone; the route and type setters
    // recompute it.
    auto fresh = NewValue();
    EXPECT_EQ(S_OK, fresh->put_FromMeasureFieldName(BString(L"M").get()));
    EXPECT_TRUE(IsEmptyValue(fresh.get()));
    EXPECT_EQ(S_OK, fresh->put_RouteIDFieldName(BString(L"R").get()));
    EXPECT_TRUE(IsEmptyValue(fresh.get()));
    // The value stops being empty once both route and type are set. The setter accepts a type that
    // the text form would skip; only validation refuses it.
    EXPECT_EQ(S_OK, fresh->put_EventType(BString(L"Polygon").get()));
    EXPECT_FALSE(IsEmptyValue(fresh.get()));

    EXPECT_EQ(E_POINTER, QueryAs<IGPValue>(value.get())->SetAsText(BString(L"R").get(), nullptr));
    EXPECT_EQ(E_POINTER, value->get_EventType(nullptr));
    EXPECT_EQ(E_POINTER, value->get_IsComplete(nullptr));
}

// Completeness asks whether the needed field names are there, not whether the type is known:
// "Polygon" with all of them is complete and still fails validation. A line event needs the
// to-measure field and a point event doesn't. The type is matched without regard to case.
TEST_F(GPRouteMeasureEventPropertiesTest, CompletenessAndValidation)
{
    struct Case {
        Members members;
        bool complete;
        LONG code;  // the numbered error, 0 for none
        // Needed beside the code because some errors have no number: an empty route, type or
        // from-measure field reports an error with code 0.
        bool error; // whether the message reports an error
    } cases[] = {
        {{L"R", L"Point", L"M", L""}, true, 0, false},
        {{L"R", L"point", L"M", L""}, true, 0, false},
        {{L"R", L"Line", L"M", L""}, false, kMessageNoToMeasureField, true},
        {{L"R", L"LINE", L"M", L"T"}, true, 0, false},
        {{L"R", L"Polygon", L"M", L"T"}, true, kMessageUnknownEventType, true},
        {{L"", L"Point", L"M", L""}, false, 0, true},
        {{L"R", L"", L"M", L""}, true, 0, true},
        {{L"R", L"Point", L"", L""}, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.members));
        auto value = Made(c.members);
        VARIANT_BOOL complete = VARIANT_FALSE;
        EXPECT_EQ(S_OK, value->get_IsComplete(&complete));
        EXPECT_EQ(c.complete, complete != VARIANT_FALSE);
        bool error = false;
        EXPECT_EQ(c.code, Validate(value.get(), error));
        EXPECT_EQ(c.error, error);
    }

    // A value of another kind gets the base's invalid-value message.
    auto text = New<GPString, IGPValue>();
    bool error = false;
    EXPECT_EQ(0, Validate(text.get(), error));
    EXPECT_TRUE(error);
}

TEST_F(GPRouteMeasureEventPropertiesTest, XmlReadsTheFieldNamesInDocumentOrder)
{
    auto value = Made({L"RID", L"Line", L"FM", L"TM"});
    const std::wstring xml = XmlOf(value.get(), L"V");
    auto read = NewValue();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_EQ((Members{L"RID", L"Line", L"FM", L"TM"}), MembersOf(read.get()));
    EXPECT_FALSE(IsEmptyValue(read.get()));

    // An older document with two field names: the to-measure field is empty.
    std::wstring twoFields = std::wstring(L"<V xmlns:xsi=\"") + c_xml_ns_xsi + L"\" xmlns:typens=\"" + c_xml_ns_kavo +
                             L"\" xsi:type=\"typens:GPRouteMeasureEventProperties\"><IsEmpty>false</IsEmpty>"
                             L"<FieldName>RID</FieldName><Type>Point</Type><FieldName>FM</FieldName></V>";
    // Starts with a to-measure field, so the empty one expected below shows that the read clears
    // it and doesn't keep "d".
    auto older = Made({L"a", L"b", L"c", L"d"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(twoFields.c_str(), older.get()));
    // The field names share one tag and are told apart by position: the first is the route, the
    // second the from-measure field.
    EXPECT_EQ((Members{L"RID", L"Point", L"FM", L""}), MembersOf(older.get()));

    // An empty value writes the base's part alone, and reading a part that
    // says empty leaves the members as they were.
    auto empty = Made({L"R", L"", L"F", L"T"});
    // The value is empty because its type is blank, although three field names are set, and none
    // of them is written.
    const std::wstring emptyXml = XmlOf(empty.get(), L"V");
    EXPECT_EQ(std::wstring::npos, emptyXml.find(L"FieldName")) << emptyXml;
    EXPECT_NE(std::wstring::npos, emptyXml.find(L"typens:GPRouteMeasureEventProperties")) << emptyXml;
    auto kept = Made({L"R", L"Line", L"F", L"T"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(emptyXml.c_str(), kept.get()));
    EXPECT_TRUE(IsEmptyValue(kept.get()));
    EXPECT_EQ((Members{L"R", L"Line", L"F", L"T"}), MembersOf(kept.get()));
}

TEST_F(GPRouteMeasureEventPropertiesTest, StreamFormAndItsRefusals)
{
    auto value = Made({L"R", L"Point", L"M", L""});
    // Each text is a four-byte count of characters followed by two bytes for each, with no
    // terminator: "Point" is 5 and then ten bytes. An empty text is the zero count alone.
    const teststreams::Bytes expected = {
        1, 0,                   // version
        1, 0, 0, 0,             // the base's part: its version, not empty
        1, 0, 0, 0, 'R', 0,     // route identifier field
        5, 0, 0, 0, 'P', 0, 'o', 0, 'i', 0, 'n', 0, 't', 0,
        1, 0, 0, 0, 'M', 0,     // from-measure field
        0, 0, 0, 0,             // to-measure field
    };
    EXPECT_EQ(expected, SavedBytes(value.get()));

    auto read = NewValue();
    EXPECT_EQ(S_OK, LoadFrom(read.get(), expected));
    EXPECT_EQ((Members{L"R", L"Point", L"M", L""}), MembersOf(read.get()));
    // Loading leaves the value unchanged in the sense of IsDirty, whereas setting its text marks
    // it.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(read.get())->IsDirty());
    EXPECT_TRUE(Equal(read.get(), value.get()));

    teststreams::Bytes newer = expected;
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(NewValue().get(), newer));
    // A short stream keeps the members read before the break.
    const teststreams::Bytes cut(expected.begin(), expected.begin() + 12);
    auto partial = NewValue();
    EXPECT_EQ(E_FAIL, LoadFrom(partial.get(), cut));
    EXPECT_EQ(L"R", TextOf(partial.get(), &Props::get_RouteIDFieldName));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(value.get())->Load(nullptr));
}

TEST_F(GPRouteMeasureEventPropertiesTest, CopiesCompareWithoutRegardToCase)
{
    auto value = Made({L"RID", L"Line", L"FM", L"TM"});
    EXPECT_TRUE(Equal(value.get(), Made({L"rid", L"LINE", L"fm", L"tm"}).get()));
    // The to-measure field takes part in the comparison; it is the only difference here.
    EXPECT_FALSE(Equal(value.get(), Made({L"RID", L"Line", L"FM", L""}).get()));

    auto copy = NewValue();
    auto clone = QueryAs<IClone>(copy.get());
    ASSERT_EQ(S_OK, clone->Assign(QueryAs<IClone>(value.get()).get()));
    EXPECT_EQ((Members{L"RID", L"Line", L"FM", L"TM"}), MembersOf(copy.get()));
    EXPECT_FALSE(IsEmptyValue(copy.get()));
    EXPECT_EQ(E_INVALIDARG, clone->Assign(QueryAs<IClone>(New<GPString, IGPValue>().get()).get()));
    EXPECT_EQ(E_POINTER, clone->Assign(nullptr));
    // Starts as true, so the false result must come from the comparison with the string. Another
    // kind of value is simply unequal, with S_OK, but can't be assigned, and a null one is an
    // error for both calls.
    VARIANT_BOOL equal = VARIANT_TRUE;
    EXPECT_EQ(E_POINTER, clone->IsEqual(nullptr, &equal));
    EXPECT_EQ(S_OK, clone->IsEqual(QueryAs<IClone>(New<GPString, IGPValue>().get()).get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);

    // The class answers neither IGPDescribe nor the variant interface.
    EXPECT_FALSE(QueryAs<IGPDescribe>(value.get()));
    EXPECT_TRUE(QueryAs<IPersist>(value.get()));
}

} // namespace
} // namespace kavo
