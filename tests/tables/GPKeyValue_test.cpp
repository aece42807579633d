// The key-value list and its data type through their interfaces: the
// declarations and their positions, the value store kept in step with them,
// the one-record table face, validation, copying and comparing, and the
// document-version answers.
#include "tables/KeyValueClasses.h"

#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/StringArrayObject.h"
#include "toolrunner/GPMessage.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "elemfound/XmlConstants.h"
#include "veltraxis/ValueInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Used as B(L"a").get(), the BString is a temporary that lives to the end of the full expression,
// so the raw pointer may be passed straight to a call but must not be stored.
BString B(const wchar_t* text) { return BString(text); }

// A failing get_Keys is recorded without stopping the test, and a null array reads as no keys, so
// the caller's comparison fails instead of a null pointer being followed.
std::vector<std::wstring> KeysOf(IGPKeyValueType* type)
{
    ComPtr<IStringArray> keys;
    EXPECT_EQ(S_OK, type->get_Keys(keys.put()));
    return keys ? Texts(keys.get()) : std::vector<std::wstring>{};
}


// Both interfaces are views of one object: a key added through type_ can be found, changed or
// removed by its position through positions_. Each test gets a new fixture and so starts with no
// keys.
class KeyValueTypeTest : public KeyValueTest {
protected:
    ComPtr<IGPKeyValueType> type_ = Create<IGPKeyValueType>(CLSID_GPKeyValueType);
    // Queried from type_ during member initialization, so type_ has to stay declared above it.
    ComPtr<IGPKeyValueTypeIndex> positions_ = type_.query<IGPKeyValueTypeIndex>();
    ComPtr<IGPDataType> long_ = Create<IGPDataType>(CLSID_GPLongType);
};

// The test builds one list of declarations and goes on changing it, so each block depends on the
// keys left by the one before: first a and A, then A alone.
TEST_F(KeyValueTypeTest, DeclaresKeysInOrderComparedExactly)
{
    // The rows run in order against the same type. The first two declare a and A; the fourth is
    // refused only because the first has already taken a. The row for b shows that a missing data
    // type is refused for a new key too.
    const struct {
        const wchar_t* key;
        IGPDataType* type;
        HRESULT expected;
    } cases[] = {
        {L"a", long_.get(), S_OK},         {L"A", long_.get(), S_OK},      {L"a", nullptr, E_INVALIDARG},
        {L"a", long_.get(), E_INVALIDARG}, {L"", long_.get(), E_INVALIDARG}, {nullptr, long_.get(), E_INVALIDARG},
        {L"b", nullptr, E_INVALIDARG},
    };
    // A null key is passed on as a null pointer rather than wrapped, so that null and the empty
    // text are tried as two separate inputs.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, type_->AddKey(c.key ? B(c.key).get() : nullptr, c.type, VARIANT_FALSE))
            << (c.key ? c.key : L"(null)");
    // Five of the seven rows were refused, and none of them left a key behind.
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"A"}), KeysOf(type_.get()));

    LONG index = -1;
    // A lookup that ignored case would stop at a and answer 0; the exact one answers 1.
    EXPECT_EQ(S_OK, positions_->get_KeyIndex(B(L"A").get(), &index));
    EXPECT_EQ(1, index);
    // The key z is unknown as well, yet the answer is E_POINTER: the out pointer is checked before
    // the key is looked up. get_Key below works the other way round.
    EXPECT_EQ(E_POINTER, positions_->get_KeyIndex(B(L"z").get(), nullptr));
    EXPECT_EQ(E_INVALIDARG, positions_->get_KeyIndex(B(L"z").get(), &index));
    EXPECT_EQ(E_INVALIDARG, positions_->get_Key(2, nullptr)); // the position is checked first
    EXPECT_EQ(E_POINTER, positions_->get_Key(0, nullptr));

    auto string = Create<IGPDataType>(CLSID_GPStringType);
    // Setting a type for a declared key replaces the one it had. The pointer comparison below
    // shows that the type keeps the given object itself, not a copy of it.
    EXPECT_EQ(S_OK, type_->SetKeyDataType(B(L"a").get(), string.get()));
    ComPtr<IGPDataType> held;
    EXPECT_EQ(S_OK, type_->GetKeyDataType(B(L"a").get(), held.put()));
    EXPECT_EQ(string.get(), held.get());
    EXPECT_EQ(E_INVALIDARG, type_->SetKeyDataType(B(L"z").get(), string.get()));
    // Position 0 exists here, so it is the null data type that is refused.
    EXPECT_EQ(E_INVALIDARG, positions_->putref_KeyDataType(0, nullptr));

    // Removing by position takes the key out of the lookup by name as well, so removing a by name
    // then fails. A moves down from position 1 to 0.
    EXPECT_EQ(S_OK, positions_->RemoveKeyAt(0));
    EXPECT_EQ(E_INVALIDARG, type_->RemoveKey(B(L"a").get()));
    EXPECT_EQ((std::vector<std::wstring>{L"A"}), KeysOf(type_.get()));
}

// AddKey takes any nonzero flag as required; the setters only VARIANT_TRUE.
TEST_F(KeyValueTypeTest, RequiredFlags)
{
    // Compares with VARIANT_TRUE, which is -1, and not merely with nonzero. A flag stored as a raw
    // 1 would therefore count as not required here.
    auto required = [&](const wchar_t* key) {
        VARIANT_BOOL flag = VARIANT_FALSE;
        EXPECT_EQ(S_OK, type_->IsKeyRequired(B(key).get(), &flag));
        return flag == VARIANT_TRUE;
    };
    // The 1 given here has to be turned into VARIANT_TRUE by AddKey, or the strict comparison in
    // the helper would fail.
    ASSERT_EQ(S_OK, type_->AddKey(B(L"a").get(), long_.get(), 1));
    ASSERT_EQ(S_OK, type_->AddKey(B(L"b").get(), long_.get(), VARIANT_TRUE));
    EXPECT_TRUE(required(L"a"));
    // The key is required at this point, so the call does not merely leave the flag alone: a 1
    // switches it off.
    ASSERT_EQ(S_OK, type_->SetKeyRequired(B(L"a").get(), 1));
    EXPECT_FALSE(required(L"a"));
    // Position 1 is b, the second key added. It was declared as required, and the 1 clears that
    // just as SetKeyRequired does.
    ASSERT_EQ(S_OK, positions_->put_KeyRequired(1, 1));
    EXPECT_FALSE(required(L"b"));
    ASSERT_EQ(S_OK, positions_->put_KeyRequired(1, VARIANT_TRUE));
    EXPECT_TRUE(required(L"b"));
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(E_INVALIDARG, type_->IsKeyRequired(B(L"z").get(), &flag));
    // With two keys the valid positions are 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(E_INVALIDARG, positions_->put_KeyRequired(2, VARIANT_TRUE));
}

// An unnamed column is keyed by the count, or by a new GUID while the count
// is taken; a named one must be new.
TEST_F(KeyValueTypeTest, ColumnsAddedWithoutANameGetAFreeKey)
{
    // The value-table interface of the same type object: each column added here is a key that
    // KeysOf then lists.
    auto columns = type_.query<IGPValueTableType>();
    ASSERT_EQ(S_OK, columns->AddDataType(long_.get(), nullptr, 0, nullptr));
    // Takes the key that the next unnamed column would get. After this call the count is 2, so the
    // column added with an empty name would be called 2 and has to fall back to a GUID.
    ASSERT_EQ(S_OK, columns->AddDataType(long_.get(), B(L"2").get(), 40, nullptr));
    EXPECT_EQ(E_INVALIDARG, columns->AddDataType(long_.get(), B(L"2").get(), 0, nullptr));
    // An empty name counts as no name, just like the null one above; it is not refused as AddKey
    // refuses an empty key.
    ASSERT_EQ(S_OK, columns->AddDataType(long_.get(), B(L"").get(), 0, nullptr));
    const auto keys = KeysOf(type_.get());
    ASSERT_EQ(3u, keys.size());
    EXPECT_EQ(L"0", keys[0]);
    // The 38 characters are 32 hexadecimal digits, 4 hyphens and 2 braces.
    EXPECT_EQ(38u, keys[2].size()); // "2" was taken: a GUID's text
    EXPECT_EQ(L'{', keys[2][0]);
    LONG width = -1;
    // The column was added with a width of 40, but 0 is read back: do not rely on the type to keep
    // column widths.
    EXPECT_EQ(S_OK, columns->get_Width(1, &width));
    EXPECT_EQ(0, width);
    BString name;
    // The display name of a column is its key.
    EXPECT_EQ(S_OK, columns->get_DisplayName(1, name.put()));
    EXPECT_EQ(L"2", name.str());

    // The list names its columns by the same rule as the type. Here the count is 2 and the key 2
    // is free, so the new column gets it.
    auto list = ListOf({{L"0", CLSID_GPLongType}, {L"1", CLSID_GPLongType}});
    auto table = list.query<IGPValueTable>();
    ASSERT_EQ(S_OK, table->AddDataType(long_.get()));
    // One key called 1 makes the count 1, which is just the name already in use, so the new column
    // gets a GUID.
    auto single = ListOf({{L"1", CLSID_GPLongType}});
    ASSERT_EQ(S_OK, single.query<IGPValueTable>()->AddDataType(long_.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"0", L"1", L"2"}), [&] {
        ComPtr<IStringArray> k;
        list->get_Keys(k.put());
        return Texts(k.get());
    }());
    ComPtr<IStringArray> singleKeys;
    ASSERT_EQ(S_OK, single->get_Keys(singleKeys.put()));
    EXPECT_EQ(38u, Texts(singleKeys.get())[1].size());
}

// Follows three keys through the store: a starts unset, b gets an empty text and c a number. That
// separates the three states a key can be in: unset, set but empty, and set with content.
TEST_F(KeyValueTest, StoreFollowsTheDeclarations)
{
    auto list = ListOf({{L"a", CLSID_GPLongType}, {L"b", CLSID_GPStringType}});
    auto positions = list.query<IGPKeyValueIndex>();
    // With no data type, the value's own is declared.
    ASSERT_EQ(S_OK, list->AddKey(B(L"c").get(), nullptr, VARIANT_FALSE, ValueOf(CLSID_GPDoubleType, L"2.5").get()));
    EXPECT_EQ(E_INVALIDARG, list->AddKey(B(L"c").get(), nullptr, VARIANT_FALSE, nullptr));
    EXPECT_EQ(E_INVALIDARG, list->AddKey(B(L"").get(), nullptr, VARIANT_FALSE, nullptr));
    ComPtr<IGPDataType> type;
    // The value given for c was a double, and that is the type now declared for the key.
    ASSERT_EQ(S_OK, list->GetKeyDataType(B(L"c").get(), type.put()));
    EXPECT_EQ(L"GPDouble", TextOf(type.get(), &IGPDataType::get_Name));

    // An empty text is still a value: b counts as set from here on, but not as non-empty.
    ASSERT_EQ(S_OK, list->SetValue(B(L"b").get(), ValueOf(CLSID_GPStringType, L"").get()));
    // Even a null value is refused for an undeclared key, so SetValue never declares a key on the
    // way.
    EXPECT_EQ(E_INVALIDARG, list->SetValue(B(L"z").get(), nullptr));
    ComPtr<IGPValue> value;
    EXPECT_EQ(E_INVALIDARG, list->GetValue(B(L"z").get(), value.put()));
    // Starts as true so that the false below must have been written by the call.
    VARIANT_BOOL set = VARIANT_TRUE;
    ASSERT_EQ(S_OK, list->IsKeySet(B(L"a").get(), &set));
    EXPECT_FALSE(set);
    // An undeclared key is simply not set. Unlike GetValue, this question does not fail for it, so
    // S_OK here does not prove that the key exists.
    ASSERT_EQ(S_OK, list->IsKeySet(B(L"z").get(), &set));
    EXPECT_FALSE(set);

    ComPtr<IStringArray> keys;
    // The keys come back in the order of declaration, and a is left out because it has no value
    // yet.
    ASSERT_EQ(S_OK, list->get_SetKeys(keys.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"c"}), Texts(keys.get()));
    ASSERT_EQ(S_OK, list->get_NonEmptyKeys(keys.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"c"}), Texts(keys.get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, positions->get_SetCount(&count));
    EXPECT_EQ(2, count);
    // The counts follow the same two rules as the key lists: b and c are set, and only c has
    // content.
    ASSERT_EQ(S_OK, positions->get_NonEmptyCount(&count));
    EXPECT_EQ(1, count);

    BString key;
    EXPECT_EQ(E_POINTER, positions->GetKeyValue(2, key.put(), nullptr));
    // Position 2 is c, the key added last. One call gives both the key and its value.
    ASSERT_EQ(S_OK, positions->GetKeyValue(2, key.put(), value.put()));
    EXPECT_EQ(L"c", key.str());
    EXPECT_EQ(L"2.5", TextOf(value.get()));
    EXPECT_EQ(E_INVALIDARG, positions->GetKeyValue(3, key.put(), value.put()));
    // Position 0 is a, so a value stored by position is found again by key.
    ASSERT_EQ(S_OK, positions->SetValueAt(0, ValueOf(CLSID_GPLongType, L"7").get()));
    EXPECT_EQ(L"7", TextAt(list.get(), L"a"));

    // Removing a key removes its value; clearing keeps the keys.
    ASSERT_EQ(S_OK, list->RemoveKey(B(L"a").get()));
    EXPECT_EQ(E_INVALIDARG, list->RemoveKey(B(L"a").get()));
    EXPECT_EQ(E_INVALIDARG, list->GetValue(B(L"a").get(), value.put()));
    ASSERT_EQ(S_OK, list->ClearValues());
    EXPECT_TRUE(IsEmptyValue(list.get()));
    // The keys b and c are left after a was removed. ClearValues emptied them without touching the
    // declarations; RemoveAll below drops those too.
    ASSERT_EQ(S_OK, positions->get_Count(&count));
    EXPECT_EQ(2, count);
    ASSERT_EQ(S_OK, list->RemoveAll());
    ASSERT_EQ(S_OK, positions->get_Count(&count));
    EXPECT_EQ(0, count);
}

// Removing a column removes its key with its value, as RemoveKey does, so
// that the key can be declared again and no hidden value stays behind.
TEST_F(KeyValueTest, RemovingAColumnRemovesItsValueToo)
{
    auto list = ListOf({{L"a", CLSID_GPLongType}, {L"b", CLSID_GPLongType}});
    ASSERT_EQ(S_OK, list->SetValue(B(L"a").get(), ValueOf(CLSID_GPLongType, L"1").get()));
    // Column 0 is the key a, the only one with a value.
    ASSERT_EQ(S_OK, list.query<IGPValueTable>()->RemoveDataType(0));
    ComPtr<IGPValue> value;
    EXPECT_EQ(E_INVALIDARG, list->GetValue(B(L"a").get(), value.put()));
    // Were the value of a still in the store, the list would not count as empty.
    EXPECT_TRUE(IsEmptyValue(list.get()));
    // Declared again with a data type but no value, the key must read as unset and not bring back
    // the earlier 1.
    EXPECT_EQ(S_OK, list->AddKey(B(L"a").get(), Create<IGPDataType>(CLSID_GPLongType).get(), VARIANT_FALSE, nullptr));
    EXPECT_EQ(L"(unset)", TextAt(list.get(), L"a"));
    EXPECT_EQ(E_INVALIDARG, list.query<IGPValueTable>()->RemoveDataType(5));
}

// The record exists exactly while some key has a value. The columns are the keys in order, and the
// one record's cells are their values.
TEST_F(KeyValueTest, IsATableOfOneRecord)
{
    auto list = ListOf({{L"a", CLSID_GPLongType}, {L"b", CLSID_GPStringType}});
    auto table = list.query<IGPValueTable>();
    LONG records = -1;
    ASSERT_EQ(S_OK, table->get_RecordCount(&records));
    EXPECT_EQ(0, records);
    ComPtr<IArray> record;
    // With keys but no values, asking for the record is an error. A list without keys answers S_OK
    // with a null record, so a caller must check the pointer as well as the status.
    EXPECT_EQ(E_FAIL, table->GetRecord(0, record.put()));
    EXPECT_EQ(S_OK, ListOf({}).query<IGPValueTable>()->GetRecord(0, record.put()));
    EXPECT_FALSE(record);

    auto row = Create<IArray>(CLSID_ArrayObject);
    // The row has one cell for two columns. It fills a and leaves b unset, which the RemoveValue
    // checks below depend on.
    ASSERT_EQ(S_OK, row->Add(ValueOf(CLSID_GPLongType, L"5").get()));
    EXPECT_EQ(E_INVALIDARG, table->AddRecord(nullptr));
    ASSERT_EQ(S_OK, table->AddRecord(row.get())); // the missing cell stores none
    // There is room for one record only, so a second is refused although the row itself is valid.
    EXPECT_EQ(E_FAIL, table->AddRecord(row.get()));
    // Index 0 is a valid place and fails only because the record is already there; index 1 is
    // refused as an argument.
    EXPECT_EQ(E_FAIL, table->InsertRecord(0, row.get()));
    EXPECT_EQ(E_INVALIDARG, table->InsertRecord(1, row.get()));
    ASSERT_EQ(S_OK, table->get_RecordCount(&records));
    EXPECT_EQ(1, records);

    ComPtr<IGPValue> cell;
    // A negative record index is taken as the one record, here and in RemoveRecord below; only an
    // index above 0 is out of range.
    ASSERT_EQ(S_OK, table->GetValue(-5, 0, cell.put()));
    EXPECT_EQ(L"5", TextOf(cell.get()));
    EXPECT_EQ(E_INVALIDARG, table->GetValue(1, 0, cell.put()));
    EXPECT_EQ(E_INVALIDARG, table->SetValue(1, 0, cell.get()));
    ASSERT_EQ(S_OK, table->GetRecord(0, record.put()));
    LONG count = 0;
    ASSERT_EQ(S_OK, record->get_Count(&count));
    // The record has a cell for each key, also for b, which is unset. Its size is the number of
    // columns and not the number of values.
    EXPECT_EQ(2, count);

    // RemoveValue finds a value by identity, or the first unset entry.
    EXPECT_EQ(E_FAIL, table->RemoveValue(ValueOf(CLSID_GPLongType, L"5").get()));
    // Null matches b, the unset entry, and leaves the value of a in place: the next call still
    // reads it.
    ASSERT_EQ(S_OK, table->RemoveValue(nullptr));
    ASSERT_EQ(S_OK, table->GetValue(0, 0, cell.put()));
    ASSERT_EQ(S_OK, table->RemoveValue(cell.get()));
    EXPECT_EQ(L"(unset)", TextAt(list.get(), L"a"));
    // Unlike AddRecord, this needs no free place and no existing record: the list has no values at
    // this point, and the call still stores the row.
    ASSERT_EQ(S_OK, table->ReplaceRecord(0, row.get()));
    ASSERT_EQ(S_OK, table->RemoveRecord(-1));
    EXPECT_TRUE(IsEmptyValue(list.get()));
    EXPECT_EQ(E_INVALIDARG, table->RemoveRecord(1));
}

// The type asks for a and allows b. The test reads the message list for an empty list, for one
// with a foreign key only, and for a value of another kind.
TEST_F(KeyValueTest, ValidationReportsEveryKey)
{
    auto type = Create<IGPKeyValueType>(CLSID_GPKeyValueType);
    ASSERT_EQ(S_OK, type->AddKey(B(L"a").get(), Create<IGPDataType>(CLSID_GPLongType).get(), VARIANT_TRUE));
    ASSERT_EQ(S_OK, type->AddKey(B(L"b").get(), Create<IGPDataType>(CLSID_GPLongType).get(), VARIANT_FALSE));
    auto dataType = type.query<IGPDataType>();
    ComPtr<IGPValue> list;
    ASSERT_EQ(S_OK, dataType->CreateValue(nullptr, list.put()));

    // ValidateValue answers S_OK even when it finds errors. They have to be read from the message,
    // which for a key-value list is itself a message list.
    auto messagesOf = [&](IGPValue* value) {
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, dataType->ValidateValue(value, nullptr, message.put()));
        return QueryAs<IGPMessageList>(message.get());
    };
    // An empty list: an empty message list.
    LONG count = -1;
    // The required key a is unset here as well, but a list without any value is not checked key by
    // key.
    ASSERT_EQ(S_OK, messagesOf(list.get())->get_Count(&count));
    EXPECT_EQ(0, count);

    // The type does not declare c. Its value only makes the list non-empty, so that the keys are
    // checked; c itself gets no message.
    ASSERT_EQ(S_OK, QueryAs<IGPKeyValue>(list.get())->AddKey(B(L"c").get(), nullptr, VARIANT_FALSE,
                                                              ValueOf(CLSID_GPLongType, L"3").get()));
    auto messages = messagesOf(list.get());
    ASSERT_EQ(S_OK, messages->get_Count(&count));
    ASSERT_EQ(2, count); // one per key the type declares
    ComPtr<IGPMessage> first;
    ComPtr<IGPMessage> second;
    ASSERT_EQ(S_OK, messages->GetMessage(0, first.put()));
    ASSERT_EQ(S_OK, messages->GetMessage(1, second.put()));
    LONG kind = 0;
    LONG code = 0;
    BString description;
    first->get_Type(&kind);
    first->get_ErrorCode(&code);
    first->get_Description(description.put());
    EXPECT_EQ(GPMessageTypeError, kind);
    EXPECT_EQ(1, code);
    EXPECT_EQ(L"Required key a is not set.", description.str());
    // Both variables still hold the answers of the first message, so the zeros below must come
    // from the second one: b is optional and may stay unset.
    second->get_Type(&kind);
    second->get_ErrorCode(&code);
    EXPECT_EQ(0, kind);
    EXPECT_EQ(0, code);

    // Not a key-value list: the base's invalid-value message.
    ComPtr<IGPMessage> message;
    // A failed validation is not a failed call here either: the status is S_OK and only IsError
    // tells that the value is wrong.
    ASSERT_EQ(S_OK, dataType->ValidateValue(ValueOf(CLSID_GPLongType, L"1").get(), nullptr, message.put()));
    VARIANT_BOOL error = VARIANT_FALSE;
    message->IsError(&error);
    EXPECT_TRUE(error);
}

TEST_F(KeyValueTest, TypesAreCompatibleByPosition)
{
    // Gets a key-value type by declaring the keys on a list and asking the list for its data type.
    auto type = [](std::initializer_list<Key> keys) {
        ComPtr<IGPDataType> made;
        auto list = ListOf(keys);
        EXPECT_EQ(S_OK, QueryAs<IGPValue>(list.get())->get_DataType(made.put()));
        return made;
    };
    auto own = type({{L"a", CLSID_GPLongType}, {L"b", CLSID_GPStringType}});
    ComPtr<IGPMessage> message;
    // Two keys against one: the numbers differ, so there is a single error message and S_FALSE
    // instead of a message list.
    EXPECT_EQ(S_FALSE, own->ValidateDataType(type({{L"a", CLSID_GPLongType}}).get(), message.put()));
    LONG code = 0;
    VARIANT_BOOL error = VARIANT_FALSE;
    message->get_ErrorCode(&code);
    message->IsError(&error);
    EXPECT_EQ(1, code);
    EXPECT_TRUE(error);

    // Keys are not compared, only the types at each position.
    ASSERT_EQ(S_OK, own->ValidateDataType(type({{L"x", CLSID_GPLongType}, {L"y", CLSID_GPLongType}}).get(),
                                          message.put()));
    auto list = QueryAs<IGPMessageList>(message.get());
    ComPtr<IGPMessage> member;
    ASSERT_EQ(S_OK, list->GetMessage(0, member.put()));
    member->IsError(&error);
    EXPECT_FALSE(error);
    ASSERT_EQ(S_OK, list->GetMessage(1, member.put()));
    member->IsError(&error);
    EXPECT_TRUE(error);

    // A type that is no key-value type also gives S_OK with an error message, so the status alone
    // does not mean compatible.
    ASSERT_EQ(S_OK, own->ValidateDataType(Create<IGPDataType>(CLSID_GPLongType).get(), message.put()));
    message->IsError(&error);
    EXPECT_TRUE(error);
}

TEST_F(KeyValueTest, CopiesAndComparisons)
{
    auto list = ListOf({{L"a", CLSID_GPLongType, true}, {L"b", CLSID_GPStringType}});
    ASSERT_EQ(S_OK, list->SetValue(B(L"a").get(), ValueOf(CLSID_GPLongType, L"4").get()));

    // The data type handed out is a copy.
    ComPtr<IGPDataType> handed;
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(list.get())->get_DataType(handed.put()));
    // Empties the type that was handed out; the list must still know its key a afterwards.
    ASSERT_EQ(S_OK, QueryAs<IGPKeyValueType>(handed.get())->RemoveAllKeys());
    VARIANT_BOOL declared = VARIANT_FALSE;
    ASSERT_EQ(S_OK, list->HasKey(B(L"a").get(), &declared));
    EXPECT_TRUE(declared);

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(list.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(list.get(), copy.get()));
    auto copied = QueryAs<IGPKeyValue>(copy.get());
    EXPECT_EQ(L"4", TextAt(copied.get(), L"a"));
    // Changes the copy only. The two being unequal now shows that the copy has a store of its own.
    ASSERT_EQ(S_OK, copied->SetValue(B(L"b").get(), ValueOf(CLSID_GPStringType, L"x").get()));
    EXPECT_FALSE(Equal(list.get(), copy.get()));
    // A null value unsets b again, which brings the copy back to the state of the original.
    ASSERT_EQ(S_OK, copied->SetValue(B(L"b").get(), nullptr));
    // Changes the handed-out type once more, now after the copy was made. Neither list may notice,
    // so they remain equal.
    ASSERT_EQ(S_OK, QueryAs<IGPKeyValueType>(handed.get())->AddKey(B(L"z").get(),
                                                                  Create<IGPDataType>(CLSID_GPLongType).get(), 0));
    EXPECT_TRUE(Equal(list.get(), copy.get()));
    // Identity asks whether both are the same object, so equal contents are not enough.
    VARIANT_BOOL identical = VARIANT_TRUE;
    ASSERT_EQ(S_OK, QueryAs<IClone>(list.get())->IsIdentical(copy.get(), &identical));
    EXPECT_FALSE(identical);

    // The type's Assign shares the data type objects.
    auto source = Create<IGPKeyValueType>(CLSID_GPKeyValueType);
    auto longType = Create<IGPDataType>(CLSID_GPLongType);
    ASSERT_EQ(S_OK, source->AddKey(B(L"k").get(), longType.get(), VARIANT_TRUE));
    auto target = Create<IGPKeyValueType>(CLSID_GPKeyValueType);
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(source.get()).get()));
    ComPtr<IGPDataType> shared;
    ASSERT_EQ(S_OK, target->GetKeyDataType(B(L"k").get(), shared.put()));
    EXPECT_EQ(longType.get(), shared.get());
    EXPECT_TRUE(Equal(source.get(), target.get()));
    // The required flag is kept by each type for itself, unlike the shared data type object:
    // changing it in the target makes the two types differ.
    ASSERT_EQ(S_OK, target->SetKeyRequired(B(L"k").get(), VARIANT_FALSE));
    EXPECT_FALSE(Equal(source.get(), target.get()));
    // Only a key-value type can be assigned from; another object that has IClone is refused.
    EXPECT_EQ(E_INVALIDARG,
              QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(ValueOf(CLSID_GPLongType, L"1").get()).get()));
}

// The list, its type and the type's name must give the same version answers, and each must turn
// into its string counterpart for an older document.
TEST_F(KeyValueTest, SupportedFromDocumentVersion330)
{
    auto list = ListOf({{L"a", CLSID_GPLongType}});
    ASSERT_EQ(S_OK, list->SetValue(B(L"a").get(), ValueOf(CLSID_GPLongType, L"5").get()));
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(list.get())->get_DataType(type.put()));
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, type->get_FullName(name.put()));
    // The casts give the three pointers one common type, which the braced list needs.
    for (IUnknown* object : {static_cast<IUnknown*>(list.get()), static_cast<IUnknown*>(type.get()),
                             static_cast<IUnknown*>(name.get())}) {
        auto support = QueryAs<IDocumentVersionSupport>(object);
        ASSERT_TRUE(support);
        VARIANT_BOOL supported = VARIANT_TRUE;
        // 329 and 330 are the two sides of the limit: the last version refused and the first one
        // accepted.
        ASSERT_EQ(S_OK, support->IsSupportedAtVersion(329, &supported));
        EXPECT_FALSE(supported);
        ASSERT_EQ(S_OK, support->IsSupportedAtVersion(330, &supported));
        EXPECT_TRUE(supported);
        BString ns;
        ASSERT_EQ(S_OK, QueryAs<IXMLVersionSupport>(object)->get_MinNamespaceSupported(ns.put()));
        EXPECT_EQ(c_xml_ns_kavo_330, ns.str());
    }
    ComPtr<IUnknown> replacement;
    // The replacement is a string value holding the list as JSON. The long 5 is written as a
    // number, without quotes.
    ASSERT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(list.get())->ConvertToSupportedObject(329, replacement.put()));
    EXPECT_EQ(L"{\"a\":5}", TextOf(replacement.get()));
    EXPECT_TRUE(QueryAs<IGPString>(replacement.get()));
    ASSERT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(type.get())->ConvertToSupportedObject(329, replacement.put()));
    EXPECT_TRUE(QueryAs<IGPStringType>(replacement.get()));
    // The name turns into the name of the string type, so a reader of the older document opens a
    // string type from it.
    ASSERT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(name.get())->ConvertToSupportedObject(329, replacement.put()));
    auto stringName = QueryAs<IGPName>(replacement.get());
    ASSERT_TRUE(stringName);
    EXPECT_EQ(L"GPString", TextOf(stringName.get(), &IGPName::get_Name));
}

} // namespace
