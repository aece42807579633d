// The multivalue through its interfaces: reading and writing its text with
// members made by the thread's utilities object, the list operations and
// their index errors, the value-table view, the stream and XML forms, the
// copy, and its data type and the type's name object.
#include "tables/ListTestClasses.h"

#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "support/ValueProbes.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/EnumInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Each test builds its lists from these helpers. StringValue makes a new object on every call,
// which the tests on identity rely on, and MemberTexts reads a list back by index so that whole
// lists can be compared at once.
class MultiValueTest : public ::testing::Test {
protected:
    // A multivalue of the member type (GPStringType unless told otherwise).
    ComPtr<IGPMultiValue> NewList(REFCLSID memberType = CLSID_GPStringType)
    {
        // Every list gets a member type object of its own, so two lists made here have equal types
        // but do not share one.
        auto list = Create<IGPMultiValue>(CLSID_GPMultiValue);
        EXPECT_EQ(S_OK, list->putref_MemberDataType(Create<IGPDataType>(memberType).get()));
        return list;
    }

    static ComPtr<IGPValue> StringValue(const wchar_t* text)
    {
        // The value is filled through SetAsText, so an empty text gives a value that exists and is
        // empty, not a null one.
        auto value = Create<IGPValue>(CLSID_GPString);
        BString input(text);
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, value->SetAsText(input.get(), message.put()));
        return value;
    }

    static std::vector<std::wstring> MemberTexts(IGPMultiValue* list)
    {
        LONG count = 0;
        EXPECT_EQ(S_OK, list->get_Count(&count));
        std::vector<std::wstring> texts;
        // Reads by index and not through the enumerator, because the enumerator passes over null
        // members and would hide them.
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPValue> member;
            EXPECT_EQ(S_OK, list->get_Value(i, member.put()));
            texts.push_back(member ? TextOf(member.get()) : L"(null)");
        }
        return texts;
    }

    // A list holding a null member, as only a stream can make it: [a, null].
    ComPtr<IGPMultiValue> ListWithNullMember()
    {
        // Both members hold the same text, so the saved size of a fresh value with that text is
        // also the size of the last member's part of the stream.
        auto list = NewList();
        EXPECT_EQ(S_OK, list->AddValue(StringValue(L"a").get()));
        EXPECT_EQ(S_OK, list->AddValue(StringValue(L"a").get()));
        // The last member's object form becomes the null identifier.
        auto bytes = SavedBytes(list.get());
        // A member is stored as a 16-byte class identifier followed by its own bytes. Cutting off
        // both removes the last member whole, while the count written earlier in the stream still
        // says 2.
        bytes.resize(bytes.size() - 16 - SavedBytes(StringValue(L"a").get()).size());
        // Sixteen zero bytes stand where the identifier was, with no object bytes after them, so
        // the second member loads as null.
        bytes.insert(bytes.end(), 16, 0);
        auto loaded = Create<IGPMultiValue>(CLSID_GPMultiValue);
        EXPECT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
        return loaded;
    }

    ScopedListClasses classes_;
};

// Covers the reading rules: empty items are dropped unless written as #, one pair of parentheses
// around the whole text is taken off, and either kind of quote protects separators and the other
// kind.
TEST_F(MultiValueTest, TextsReadToTheirMembers)
{
    // An empty item and an empty member differ: a;;b gives two members, whereas the # closing the
    // first row gives a third one with no text. A # on its own gives no members at all, and #x is
    // ordinary text.
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> members;
    } cases[] = {
        {L"a;'b c';#", {L"a", L"b c", L""}},
        {L"a;;b", {L"a", L"b"}},
        {L";a;b;", {L"a", L"b"}},
        {L"(a;b)", {L"a", L"b"}},
        {L" #", {}},
        {L"", {}},
        {L"#x", {L"#x"}},
        {L"'a;b';c", {L"a;b", L"c"}},
        {L"\"it's\";'say \"hi\"'", {L"it's", L"say \"hi\""}},
        // Folder paths ending with one backslash take the separator reading
        // and keep it; doubled, the quoted reading gives the same paths.
        {L"C:\\a\\;D:\\b\\", {L"C:\\a\\", L"D:\\b\\"}},
        {L"C:\\a\\\\;D:\\b\\\\", {L"C:\\a\\", L"D:\\b\\"}},
    };
    for (const auto& c : cases) {
        auto list = NewList();
        // Starts at a value no case expects, so the 0 checked below must have been reported by the
        // reading.
        LONG code = -1;
        // A wide string streamed directly would not show as readable text in a failure message;
        // PrintToString makes it so.
        EXPECT_EQ(S_OK, SetText(list.get(), c.text, code)) << ::testing::PrintToString(c.text);
        EXPECT_EQ(0, code);
        EXPECT_EQ(c.members, MemberTexts(list.get())) << ::testing::PrintToString(c.text);
    }
}

// The written form itself is not fixed here, only that reading it gives the same members. The
// lists hold whatever has a meaning in the text: separators, both quotes, parentheses, # and
// backslashes.
TEST_F(MultiValueTest, WrittenTextsReadBackToTheSameMembers)
{
    // An empty member needs a mark, since the reading drops empty items. A member that is really
    // the text # must therefore be written so that it does not read back as empty.
    const std::vector<std::wstring> lists[] = {
        {L"a", L"b c", L""}, {L"", L"x"}, {L"#"}, {L"(a)"}, {L"a\\\\", L"b"}, {L"x\\'y\"z", L"a\\;b"}, {L"C:\\dir\\"},
    };
    for (const auto& members : lists) {
        auto list = NewList();
        for (const auto& text : members)
            ASSERT_EQ(S_OK, list->AddValue(StringValue(text.c_str()).get()));
        const std::wstring written = TextOf(list.get());
        // Read into a new list, so that no member can be left over from the writing one.
        auto again = NewList();
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(again.get(), written.c_str(), code));
        EXPECT_EQ(members, MemberTexts(again.get())) << ::testing::PrintToString(written);
    }
}

TEST_F(MultiValueTest, AMemberThatCannotBeMadeStopsTheReadingWithMessage818)
{
    // Long members are used because x cannot be read as a number, while a string member would
    // accept it.
    auto list = NewList(CLSID_GPLongType);
    LONG code = -1;
    EXPECT_EQ(E_FAIL, SetText(list.get(), L"1;x;3", code));
    EXPECT_EQ(kMessageInvalidMember, code);
    // The reading stops at x. The member made before it stays, and 3 is never reached, so after
    // this failure the list holds a part of the text.
    EXPECT_EQ(std::vector<std::wstring>{L"1"}, MemberTexts(list.get()));

    // The separator reading passes the making's own status on.
    auto paths = NewList(CLSID_GPLongType);
    // The backslash before the semicolon brings in the separator reading. Its status is whatever
    // making the member returned, so the test asks for a failure and not for E_FAIL.
    EXPECT_TRUE(FAILED(SetText(paths.get(), L"1\\;x", code)));
    EXPECT_EQ(kMessageInvalidMember, code);
}

// Unlike a member that cannot be made, too many members leave the list as it was: the old member
// is still there and none of the new ones are.
TEST_F(MultiValueTest, ATextOfTooManyMembersIsRefusedAndChangesNothing)
{
    // The quoted reading and the separator reading ("a\;" items).
    for (const wchar_t* separator : {L";", L"\\;"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(separator)));
        auto list = NewList();
        ASSERT_EQ(S_OK, list->AddValue(StringValue(L"kept").get()));
        // One item more than the limit, the smallest text that has to be refused.
        const TextReading read = ReadText(list.get(), RepeatedItems(kMaxMultiValueMembers + 1, separator));
        EXPECT_EQ(E_INVALIDARG, read.status);
        EXPECT_EQ(E_INVALIDARG, read.code);
        // The message has to name the limit, so that the user can see how many members are
        // allowed.
        EXPECT_NE(std::wstring::npos, read.description.find(std::to_wstring(kMaxMultiValueMembers)));
        EXPECT_EQ(std::vector<std::wstring>{L"kept"}, MemberTexts(list.get()));
    }
}

// Running out of memory says nothing about the text, so status and code must both be E_OUTOFMEMORY
// and not the invalid-member message used for a wrong item.
TEST_F(MultiValueTest, MemoryRunningOutIsToldAsSuchNotAsAnInvalidMember)
{
    // One text for each way of reading: the first goes through the quoted reading, the folder
    // paths through the separator reading.
    for (const wchar_t* text : {L"a;b", L"C:\\a\\;D:\\b\\"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(text)));
        auto list = NewList();
        // Makes the creation of string values fail for the rest of this pass. The list and its
        // member type are created before it, so only the making of members is affected.
        ScopedClass refusing(CLSID_GPString, ScopedClass::Refusing());
        const TextReading read = ReadText(list.get(), text);
        EXPECT_EQ(E_OUTOFMEMORY, read.status);
        EXPECT_EQ(E_OUTOFMEMORY, read.code);
        EXPECT_FALSE(read.description.empty());
    }
}

TEST_F(MultiValueTest, WithoutMemberTypeTheTextChangesNothing)
{
    // Created directly and not through NewList, which would set a member type.
    auto list = Create<IGPMultiValue>(CLSID_GPMultiValue);
    ASSERT_EQ(S_OK, list->AddValue(StringValue(L"kept").get()));
    LONG code = -1;
    // The call succeeds although nothing was read, so S_OK does not mean that the list now holds
    // the text.
    EXPECT_EQ(S_OK, SetText(list.get(), L"a;b", code));
    EXPECT_EQ(std::vector<std::wstring>{L"kept"}, MemberTexts(list.get()));
    EXPECT_EQ(L"kept", TextOf(list.get()));
}

TEST_F(MultiValueTest, ListOperationsCheckTheirIndexesAndChangeNothingOnError)
{
    auto list = NewList();
    // The three calls build b, a, c: b goes in front of a at index 0, and index -1 puts c at the
    // end.
    ASSERT_EQ(S_OK, list->AddValue(StringValue(L"a").get()));
    ASSERT_EQ(S_OK, list->InsertValue(0, StringValue(L"b").get()));
    ASSERT_EQ(S_OK, list->InsertValue(-1, StringValue(L"c").get()));
    // Adding null succeeds without adding anything; the list below still has three members.
    EXPECT_EQ(S_OK, list->AddValue(nullptr));
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"a", L"c"}), MemberTexts(list.get()));

    // Three members are in the list, so 4 lies beyond even the place after the last one.
    EXPECT_EQ(E_INVALIDARG, list->InsertValue(4, StringValue(L"x").get()));
    EXPECT_EQ(E_INVALIDARG, list->ReplaceValue(3, StringValue(L"x").get()));
    // The -1 that means the end for an insertion has no such meaning for a replacement and is
    // refused.
    EXPECT_EQ(E_INVALIDARG, list->ReplaceValue(-1, StringValue(L"x").get()));
    EXPECT_EQ(E_INVALIDARG, list->Remove(3));
    ComPtr<IGPValue> none;
    EXPECT_EQ(E_INVALIDARG, list->get_Value(3, none.put()));
    // Five refused calls later the list is the same: indexes are checked before anything is
    // changed.
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"a", L"c"}), MemberTexts(list.get()));

    // A null replacement, directly or through the value-table view, is
    // refused and keeps the member.
    EXPECT_EQ(E_POINTER, list->ReplaceValue(1, nullptr));
    EXPECT_EQ(E_POINTER, list.query<IGPValueTable>()->SetValue(1, 0, nullptr));
    // The record has a cell, but the object in it is an array and not a value. It counts as a null
    // replacement and gets the same E_POINTER.
    auto noValue = Create<IArray>(CLSID_ArrayObject);
    ASSERT_EQ(S_OK, noValue->Add(Create<IUnknown>(CLSID_ArrayObject).get()));
    EXPECT_EQ(E_POINTER, list.query<IGPValueTable>()->ReplaceRecord(1, noValue.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"a", L"c"}), MemberTexts(list.get()));

    EXPECT_EQ(S_OK, list->ReplaceValue(1, StringValue(L"z").get()));
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"z", L"c"}), MemberTexts(list.get()));
    EXPECT_EQ(E_FAIL, list->RemoveValue(StringValue(L"z").get())); // equal, but not the same object
    ComPtr<IGPValue> first;
    // Fetches the stored object itself, since RemoveValue compares objects and not texts.
    ASSERT_EQ(S_OK, list->get_Value(0, first.put()));
    EXPECT_EQ(S_OK, list->RemoveValue(first.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"z", L"c"}), MemberTexts(list.get()));
}

TEST_F(MultiValueTest, EnumeratorPassesOverNullMembersAndAnEmptyListGivesNone)
{
    auto empty = NewList();
    ComPtr<IEnumGPValue> values;
    // An empty list answers S_OK with a null enumerator, so a caller must check the pointer before
    // calling Next.
    EXPECT_EQ(S_OK, empty->GetValues(values.put()));
    EXPECT_FALSE(values);

    auto list = ListWithNullMember();
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"(null)"}), MemberTexts(list.get()));
    // A null member still counts as a member: the list is not empty although only one of its two
    // members has a value.
    EXPECT_FALSE(IsEmptyValue(list.get()));
    ASSERT_EQ(S_OK, list->GetValues(values.put()));
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, values->Next(value.put()));
    EXPECT_EQ(L"a", TextOf(value.get()));
    // The second member is null, so the enumerator goes past it and reports the end. Its number of
    // values can be smaller than get_Count.
    EXPECT_EQ(S_FALSE, values->Next(value.put()));
    // A null member writes "#", which reads back as the empty text.
    EXPECT_EQ(L"a;#", TextOf(list.get()));
}

// Each member is a record with one cell, so the record index of the table is the member index of
// the list.
TEST_F(MultiValueTest, ValueTableViewIsOneColumn)
{
    auto list = NewList();
    auto table = list.query<IGPValueTable>();
    ASSERT_TRUE(table);
    LONG columns = 0;
    EXPECT_EQ(S_OK, table->get_DataTypeCount(&columns));
    EXPECT_EQ(1, columns);
    ComPtr<IArray> none;
    // Record 0 of an empty list is no error but a null record; the status alone does not tell that
    // there is one.
    EXPECT_EQ(S_OK, table->GetRecord(0, none.put()));
    EXPECT_FALSE(none);
    EXPECT_EQ(E_POINTER, table->AddRecord(nullptr));

    auto record = Create<IArray>(CLSID_ArrayObject);
    ASSERT_EQ(S_OK, record->Add(StringValue(L"r").get()));
    EXPECT_EQ(S_OK, table->AddRecord(record.get()));
    // The column index is not checked: 7 reaches the only column there is. The record index is,
    // and 1 is refused below while the list has one member.
    EXPECT_EQ(S_OK, table->SetValue(0, 7, StringValue(L"s").get()));
    EXPECT_EQ(E_INVALIDARG, table->SetValue(1, 0, StringValue(L"t").get()));
    ComPtr<IArray> got;
    // The record shows s and not r, so the value set through the table has replaced the member.
    ASSERT_EQ(S_OK, table->GetRecord(0, got.put()));
    ComPtr<IUnknown> element;
    ASSERT_EQ(S_OK, got->get_Element(0, element.put()));
    EXPECT_EQ(L"s", TextOf(element.get()));
}

// Builds the expected bytes by hand, with the member type's name and the members saved by their
// own code, and then compares them with what the list writes. A change to the order of the parts
// breaks this test.
TEST_F(MultiValueTest, StreamFormIsVersionBaseTypeNameCountAndMembers)
{
    auto list = NewList(CLSID_GPLongType);
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(list.get(), L"1;2", code));

    teststreams::Bytes expected = {1, 0, 1, 0, 0, 0}; // version 1; the base: version 1, not empty
    auto typeName = Create<IName>(CLSID_GPDataTypeName);
    ASSERT_EQ(S_OK, Create<IGPDataType>(CLSID_GPLongType)->get_FullName(typeName.put()));
    ComPtr<IStream> part;
    ASSERT_EQ(S_OK, CreateMemoryStream(part.put()));
    ASSERT_EQ(S_OK, SaveObject(part.get(), typeName.get()));
    // The braces fix the type as LONG, so the count takes the same number of bytes as in the
    // list's own stream.
    ASSERT_EQ(S_OK, OxStreamWrite(part.get(), LONG{2}));
    for (LONG i = 0; i < 2; ++i) {
        ComPtr<IGPValue> member;
        ASSERT_EQ(S_OK, list->get_Value(i, member.put()));
        ASSERT_EQ(S_OK, SaveObject(part.get(), member.get()));
    }
    const auto rest = teststreams::AllBytes(part.get());
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(expected, SavedBytes(list.get()));

    // Into a new list and into one with members and a member type of its own.
    auto used = NewList();
    ASSERT_EQ(S_OK, used->AddValue(StringValue(L"x").get()));
    for (auto loaded : {Create<IGPMultiValue>(CLSID_GPMultiValue), used}) {
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), expected));
        // Compared both ways round, because each call runs the comparison of a different object.
        EXPECT_TRUE(Equal(list.get(), loaded.get()));
        EXPECT_TRUE(Equal(loaded.get(), list.get()));
        // A list just loaded has nothing to save, so it reports itself as unchanged.
        EXPECT_EQ(S_FALSE, loaded.query<IPersistStream>()->IsDirty());
    }

    auto newer = expected;
    // The version's low byte comes first, so this turns version 1 into version 2, which the
    // loading must refuse.
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(Create<IGPMultiValue>(CLSID_GPMultiValue).get(), newer));
}

TEST_F(MultiValueTest, XmlFormFindsTheMemberTypeByNameAndKeepsTheMembers)
{
    auto list = NewList(CLSID_GPLongType);
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(list.get(), L"4;5", code));
    const std::wstring xml = XmlOf(list.get(), L"Value");
    EXPECT_NE(std::wstring::npos, xml.find(L"<MemberDataType>GPLong</MemberDataType>")) << xml;

    ComPtr<IUnknown> read;
    // Reads the text in two ways: here into an object created for the purpose, below into a list
    // that already has a member and another member type.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPMultiValue", IUnknown::iid, read.put_void()));
    auto used = NewList();
    ASSERT_EQ(S_OK, used->AddValue(StringValue(L"x").get()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    for (auto again : {QueryAs<IGPMultiValue>(read.get()), used}) {
        ASSERT_TRUE(again);
        EXPECT_EQ((std::vector<std::wstring>{L"4", L"5"}), MemberTexts(again.get()));
        ComPtr<IGPDataType> type;
        ASSERT_EQ(S_OK, again->get_MemberDataType(type.put()));
        // The XML holds only the name GPLong, from which a data type object has to be made again.
        EXPECT_EQ(L"GPLong", TextOf(type.get(), &IGPDataType::get_Name));
        EXPECT_TRUE(Equal(list.get(), again.get()));
        EXPECT_TRUE(Equal(again.get(), list.get()));
    }
}

TEST_F(MultiValueTest, CopiesAreEqualAndShareTheMemberType)
{
    auto list = NewList();
    ASSERT_EQ(S_OK, list->AddValue(StringValue(L"a").get()));
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, list.query<IClone>()->Clone(copy.put()));
    EXPECT_TRUE(Equal(list.get(), copy.get()));
    EXPECT_TRUE(Equal(copy.get(), list.get()));
    // Starts as true: the call fails for the null argument and must still set the answer to false.
    VARIANT_BOOL equal = VARIANT_TRUE;
    EXPECT_EQ(E_POINTER, list.query<IClone>()->IsEqual(nullptr, &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
    auto copied = QueryAs<IGPMultiValue>(copy.get());
    ComPtr<IGPDataType> own, theirs;
    ASSERT_EQ(S_OK, list->get_MemberDataType(own.put()));
    ASSERT_EQ(S_OK, copied->get_MemberDataType(theirs.put()));
    // The same object, not an equal one: changing the member type object itself would be seen by
    // both lists.
    EXPECT_EQ(own.get(), theirs.get());
    ComPtr<IGPValue> member, copiedMember;
    ASSERT_EQ(S_OK, list->get_Value(0, member.put()));
    ASSERT_EQ(S_OK, copied->get_Value(0, copiedMember.put()));
    // The members are copied, in contrast to their type, so a change to a member of the copy does
    // not reach the original.
    EXPECT_NE(member.get(), copiedMember.get());

    // Assigning a list to itself keeps its members.
    EXPECT_EQ(S_OK, list.query<IClone>()->Assign(list.query<IClone>().get()));
    EXPECT_EQ(std::vector<std::wstring>{L"a"}, MemberTexts(list.get()));
    ASSERT_EQ(S_OK, copied->AddValue(StringValue(L"b").get()));
    EXPECT_FALSE(Equal(list.get(), copy.get()));
}

TEST_F(MultiValueTest, TypeMakesValuesAndChecksThemMemberByMember)
{
    auto type = Create<IGPDataType>(CLSID_GPMultiValueType);
    auto multi = type.query<IGPMultiValueType>();
    ASSERT_EQ(S_OK, multi->putref_MemberDataType(Create<IGPDataType>(CLSID_GPLongType).get()));
    EXPECT_EQ(L"GPMultiValue", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Multiple Value", TextOf(type.get(), &IGPDataType::get_DisplayName));

    ComPtr<IGPValue> value;
    BString bad(L"1;x");
    // S_FALSE comes with a value, although x cannot be made into a long. A caller who only tests
    // for failure would take it for a good one.
    EXPECT_EQ(S_FALSE, type->CreateValue(bad.get(), value.put()));
    EXPECT_TRUE(value);
    BString good(L"1;2;3");
    ASSERT_EQ(S_OK, type->CreateValue(good.get(), value.put()));
    ComPtr<IGPMessage> message;
    // The result is a message list with one entry for each member: 1;2;3 gives three.
    EXPECT_EQ(S_OK, type->ValidateValue(value.get(), nullptr, message.put()));
    auto list = QueryAs<IGPMessageList>(message.get());
    ASSERT_TRUE(list);
    LONG count = 0;
    EXPECT_EQ(S_OK, list->get_Count(&count));
    EXPECT_EQ(3, count);

    // Values made by the type hand back a type with the same member type.
    ComPtr<IGPDataType> valueType;
    ASSERT_EQ(S_OK, value->get_DataType(valueType.put()));
    EXPECT_TRUE(Equal(valueType.get(), type.get()));
    auto untyped = Create<IGPDataType>(CLSID_GPMultiValueType);
    // Without a member type there is nothing to check the members against, so the call itself
    // fails instead of giving a message.
    EXPECT_EQ(E_FAIL, untyped->ValidateValue(value.get(), nullptr, message.put()));
    EXPECT_FALSE(Equal(untyped.get(), type.get()));
}

// The name has to carry the member type along: opened again after a stream or an XML text, it must
// give a type equal to the first one, long members included.
TEST_F(MultiValueTest, TypeNameReopensIntoAnEqualType)
{
    auto type = Create<IGPMultiValueType>(CLSID_GPMultiValueType);
    ASSERT_EQ(S_OK, type->putref_MemberDataType(Create<IGPDataType>(CLSID_GPLongType).get()));
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, type.query<IGPDataType>()->get_FullName(name.put()));

    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), name.get()));
    LARGE_INTEGER start{};
    // Saving leaves the position at the end of the stream, so it has to go back to the start
    // before loading.
    ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
    ComPtr<IName> loaded;
    // The braces list the classes accepted from the stream, here just the name's own.
    ASSERT_EQ(S_OK, LoadObject(stream.get(), {CLSID_GPMultiValueTypeName}, loaded));
    ComPtr<IUnknown> opened;
    ASSERT_EQ(S_OK, loaded->Open(opened.put()));
    EXPECT_TRUE(Equal(opened.get(), type.get()));

    // Through XML as well.
    const std::wstring xml = XmlOf(name.get(), L"Name");
    ComPtr<IName> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPMultiValueTypeName", IName::iid, read.put_void()));
    ASSERT_EQ(S_OK, read->Open(opened.put()));
    EXPECT_TRUE(Equal(opened.get(), type.get()));
}

TEST_F(MultiValueTest, TypeNameAnswersTheMultivalueAndRefusesChanges)
{
    // Created bare and not taken from a type, so it knows no member type.
    auto name = Create<IGPName>(CLSID_GPMultiValueTypeName);
    EXPECT_EQ(L"GPMultiValue", TextOf(name.get(), &IGPName::get_Name));
    EXPECT_EQ(L"Data Type", TextOf(name.get(), &IGPName::get_Category));
    BString other(L"other");
    // The setters refuse with S_FALSE, which is a success code: a caller testing only for failure
    // will not notice that nothing changed.
    EXPECT_EQ(S_FALSE, name->put_Name(other.get()));
    EXPECT_EQ(S_FALSE, name->put_DisplayName(other.get()));
    EXPECT_EQ(S_FALSE, name->put_Description(other.get()));
    EXPECT_EQ(S_FALSE, name->put_Category(other.get()));
    EXPECT_EQ(L"GPMultiValue", TextOf(name.get(), &IGPName::get_Name));

    ComPtr<IGPDataTypeName> member;
    // A missing member type name is not an error but a null result.
    EXPECT_EQ(S_OK, name.query<IGPMultiValueDataTypeName>()->get_MemberDataTypeName(member.put()));
    EXPECT_FALSE(member);
    ComPtr<IUnknown> opened;
    // Opening still works without a member type; the type it gives has none either and needs one
    // before it can validate values.
    ASSERT_EQ(S_OK, name.query<IName>()->Open(opened.put()));
    ComPtr<IGPDataType> memberType;
    ASSERT_EQ(S_OK, QueryAs<IGPMultiValueType>(opened.get())->get_MemberDataType(memberType.put()));
    EXPECT_FALSE(memberType);

    teststreams::Bytes newer = SavedBytes(name.get());
    // As in the list's own stream, the first byte holds the version, and a newer one is refused.
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(name.get(), newer));
}

} // namespace
