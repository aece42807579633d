/*
 * Pins down how a field info keeps its entries in memory: reading and writing them as text,
 * finding them by name, new name or index, refusing bad positions and null out-arguments, and
 * copying. The tests typically build a value with FieldInfoOf, act through one of its interfaces
 * and compare EntriesOf with a list of entries; members outside that list are read one by one.
 * Assigned values share their entries until one changes, so the copy tests change either side and
 * look at the other. The out-of-memory tests arm a failing string allocator and must disarm it
 * before they build further strings.
 */
#include "fields/GPFieldInfo.h"

#include "elemfound/GPDataType.h"
#include "fields/FieldInfoFixture.h"
#include "oxbase/BString.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace fieldinfo_test;
using kavo::testing::Equal;
using kavo::testing::IsEmptyValue;
using kavo::testing::SetText;
using kavo::testing::TextOf;

constexpr VARIANT_BOOL kVisible = VARIANT_TRUE;
constexpr VARIANT_BOOL kHidden = VARIANT_FALSE;

// One text, the entries it reads to, and the text those entries give when written, which differs
// where the input was not in the written form already.
struct TextCase {
    const wchar_t* text;
    std::vector<Entry> entries;
    // What the entries write; null: the text itself.
    const wchar_t* written;
};

class FieldInfoTextTest : public FieldInfoTest, public ::testing::WithParamInterface<TextCase> {};

// Reading gives the entries (index -1), writing them gives the text, and
// the written text reads back to equal entries.
TEST_P(FieldInfoTextTest, ReadsWritesAndReadsBack)
{
    const TextCase& c = GetParam();
    auto info = NewFieldInfo();
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(info.get(), c.text, code));
    EXPECT_EQ(0, code);
    EXPECT_EQ(c.entries, EntriesOf(info.get()));
    const std::wstring written = TextOf(info.get());
    EXPECT_EQ(c.written ? c.written : c.text, written);

    auto again = NewFieldInfo();
    ASSERT_EQ(S_OK, SetText(again.get(), written.c_str(), code));
    EXPECT_EQ(c.entries.size(), EntriesOf(again.get()).size());
    EXPECT_TRUE(Equal(info.get(), again.get()));
    // Writing a second time must give the same text: the written form no longer changes.
    EXPECT_EQ(written, TextOf(again.get()));
}

// A text splits at ";" into entries of name, new name, visibility and split rule. Missing words
// take defaults: "one" gets an empty new name, VISIBLE and NONE. Keywords read in mixed or lower
// case but are written in capitals. An empty piece between two ";" gives no entry, "#" reads as no
// entries, and outer quotes with parentheses come off. Names are quoted when written only where
// they need it; a name with both kinds of quote goes in apostrophes with its own doubled.
INSTANTIATE_TEST_SUITE_P(
    Texts, FieldInfoTextTest,
    ::testing::Values(
        TextCase{L"a A VISIBLE NONE;b B HIDDEN RATIO",
                 {{-1, L"a", L"A", kVisible, 0}, {-1, L"b", L"B", kHidden, 1}}, nullptr},
        TextCase{L"'my field' new hidden", {{-1, L"my field", L"new", kHidden, 0}}, L"'my field' new HIDDEN NONE"},
        TextCase{L"a A VISIBLE NONE;;b B VISIBLE NONE",
                 {{-1, L"a", L"A", kVisible, 0}, {-1, L"b", L"B", kVisible, 0}}, L"a A VISIBLE NONE;b B VISIBLE NONE"},
        TextCase{L"one", {{-1, L"one", L"", kVisible, 0}}, L"one '' VISIBLE NONE"},
        TextCase{L"", {}, nullptr},
        TextCase{L"#", {}, L""},
        TextCase{L"\"(a b Visible ratio)\"", {{-1, L"a", L"b", kVisible, 1}}, L"a b VISIBLE RATIO"},
        // Quotes protect a ";", and either kind of quote in a name.
        TextCase{L"'a;b' c VISIBLE NONE;d e HIDDEN NONE",
                 {{-1, L"a;b", L"c", kVisible, 0}, {-1, L"d", L"e", kHidden, 0}}, nullptr},
        TextCase{L"\"it's\" n VISIBLE NONE", {{-1, L"it's", L"n", kVisible, 0}}, nullptr},
        TextCase{L"'say \"hi\"' n VISIBLE NONE", {{-1, L"say \"hi\"", L"n", kVisible, 0}}, nullptr},
        TextCase{L"'it''s \"x\"' n VISIBLE NONE", {{-1, L"it's \"x\"", L"n", kVisible, 0}}, nullptr},
        // Empty names are written as '' and stay empty.
        TextCase{L"'' '' HIDDEN RATIO", {{-1, L"", L"", kHidden, 1}}, nullptr},
        // A word after two blanks is the next word, as before.
        TextCase{L"a  VISIBLE NONE", {{-1, L"a", L"VISIBLE", kVisible, 0}}, L"a VISIBLE VISIBLE NONE"},
        // An apostrophe inside a word does not protect a ";" (the words
        // of the entry are the tokenizer's).
        TextCase{L"O'Neil x VISIBLE NONE;b y VISIBLE NONE",
                 {{-1, L"O'Neil x VISIBLE NONE", L"", kVisible, 0}, {-1, L"b", L"y", kVisible, 0}},
                 L"\"O'Neil x VISIBLE NONE\" '' VISIBLE NONE;b y VISIBLE NONE"}));

TEST_F(FieldInfoTest, NamesAreTrimmedWhenWritten)
{
    // The first name needs no quotes once trimmed; the new name keeps its inner blank and gets
    // them. The split rule 7 is written as RATIO, just as 1 is.
    auto info = FieldInfoOf({{3, L"  padded  ", L" new name ", kVisible, 7}});
    EXPECT_EQ(L"padded 'new name' VISIBLE RATIO", TextOf(info.get()));
    BString tip;
    auto two = FieldInfoOf({{0, L"a", L"b", kVisible, 0}, {1, L"c", L"d", kHidden, 1}});
    ASSERT_EQ(S_OK, two.query<IGPToolTip>()->get_ToolTip(tip.put()));
    // The tooltip words each entry as the text does but puts a line break between entries instead
    // of ";".
    EXPECT_EQ(L"a b VISIBLE NONE\nc d HIDDEN RATIO", tip.str());
}

TEST_F(FieldInfoTest, EmptyTextEmptiesTheValue)
{
    auto info = FieldInfoOf({{0, L"a", L"b", kVisible, 0}});
    LONG code = -1;
    EXPECT_FALSE(IsEmptyValue(info.get()));
    EXPECT_EQ(S_OK, SetText(info.get(), L"", code));
    EXPECT_TRUE(IsEmptyValue(info.get()));
    EXPECT_EQ(L"", TextOf(info.get()));
}

// The name index: lower-cased names, equal names kept, positions moved by
// renames and removals.
TEST_F(FieldInfoTest, TheIndexFollowsRenamesAndRemovals)
{
    // Name and NAME share one lower-cased key, at positions 0 and 2; the lookup gives the lowest.
    // Removing position 0 moves x from 1 to 0 and NAME from 2 to 1, so the index has to shift the
    // remaining positions as well as drop one.
    auto info = FieldInfoOf({{0, L"Name", L"n1", kVisible, 0}, {1, L"x", L"x", kVisible, 0}, {2, L"NAME", L"n2", kVisible, 0}});
    LONG position = -2;
    EXPECT_EQ(S_OK, info->FindField(BString(L"nAmE").get(), &position));
    EXPECT_EQ(0, position);

    ASSERT_EQ(S_OK, info->RemoveField(0));
    EXPECT_EQ(S_OK, info->FindField(BString(L"name").get(), &position));
    EXPECT_EQ(1, position);
    EXPECT_EQ(S_OK, info->FindField(BString(L"X").get(), &position));
    EXPECT_EQ(0, position);

    // The last entry under this key gets another name, so the old key must find nothing: S_FALSE
    // and position -1.
    ASSERT_EQ(S_OK, info->put_FieldName(1, BString(L"Renamed").get()));
    EXPECT_EQ(S_FALSE, info->FindField(BString(L"name").get(), &position));
    EXPECT_EQ(-1, position);
    EXPECT_EQ(S_OK, info->FindField(BString(L"RENAMED").get(), &position));
    EXPECT_EQ(1, position);
    EXPECT_EQ(S_FALSE, info->FindField(nullptr, &position));

    EXPECT_EQ(S_OK, info->FindFieldByNewName(BString(L"N2").get(), &position));
    EXPECT_EQ(1, position);
    EXPECT_EQ(S_FALSE, info->FindFieldByNewName(nullptr, &position));
    // Searches the index member given to AddField, not the position: the entry with index 2 now
    // stands at position 1. Index 0 went with the removed entry.
    EXPECT_EQ(S_OK, info->FindFieldByIndex(2, &position));
    EXPECT_EQ(1, position);
    EXPECT_EQ(S_FALSE, info->FindFieldByIndex(0, &position));
    EXPECT_EQ(-1, position);
}

TEST_F(FieldInfoTest, PositionsOutsideTheEntriesAndNullOutsAreRefused)
{
    auto info = FieldInfoOf({{0, L"a", L"b", kVisible, 0}});
    auto more = info.query<IGPFieldInfo2>();
    auto alias = info.query<IGPFieldInfo3>();
    auto flag = info.query<IGPFieldInfo4>();
    LONG number = 0;
    VARIANT_BOOL boolean = VARIANT_FALSE;
    BString text;
    // The nearest positions on either side of 0, the single valid one.
    for (const LONG position : {-1, 1}) {
        EXPECT_EQ(E_FAIL, info->get_FieldName(position, text.put()));
        EXPECT_EQ(E_FAIL, info->get_SplitRule(position, &number));
        EXPECT_EQ(E_FAIL, info->put_Visible(position, VARIANT_FALSE));
        EXPECT_EQ(E_FAIL, info->put_FieldName(position, BString(L"z").get()));
        EXPECT_EQ(E_FAIL, info->RemoveField(position));
        EXPECT_EQ(E_FAIL, more->SetRange(position, 1, 2));
        EXPECT_EQ(E_FAIL, alias->put_FieldAlias(position, BString(L"z").get()));
        EXPECT_EQ(E_FAIL, flag->get_ExtraFlag(position, &boolean));
    }
    // Where these calls take a position, 0 is valid, so the null out-argument alone is the reason
    // for E_POINTER. GetRange needs both of its out-arguments.
    EXPECT_EQ(E_POINTER, info->get_Count(nullptr));
    EXPECT_EQ(E_POINTER, info->get_FieldName(0, nullptr));
    EXPECT_EQ(E_POINTER, info->get_FieldIndex(0, nullptr));
    EXPECT_EQ(E_POINTER, info->get_HasError(0, nullptr));
    EXPECT_EQ(E_POINTER, info->get_Visible(0, nullptr));
    EXPECT_EQ(E_POINTER, more->GetRange(0, &number, nullptr));
    EXPECT_EQ(E_POINTER, alias->get_FieldAlias(0, nullptr));
    EXPECT_EQ(E_POINTER, flag->get_ExtraFlag(0, nullptr));
    EXPECT_EQ(E_POINTER, info->FindField(BString(L"a").get(), nullptr));
    EXPECT_EQ((std::vector<Entry>{{0, L"a", L"b", kVisible, 0}}), EntriesOf(info.get()));
}

// Running out of memory is a status, and the entries stay as they were.
TEST_F(FieldInfoTest, AllocationFailuresAreReportedAsStatuses)
{
    auto info = FieldInfoOf({{0, L"a", L"b", kVisible, 0}});
    BString name(L"c");
    BString text(L"c d VISIBLE NONE");
    ComPtr<IGPMessage> message;
    // From here on string allocation fails at once; -1 switches that off again. The strings for
    // the calls are made beforehand and the results checked afterwards, because building a BString
    // in between would fail as well.
    SysAllocFailAfterForTests(0);
    const HRESULT added = info->AddField(1, name.get(), name.get(), kVisible, 0);
    const HRESULT renamed = info->put_FieldName(0, name.get());
    SysAllocFailAfterForTests(-1);
    EXPECT_EQ(E_OUTOFMEMORY, added);
    EXPECT_EQ(E_OUTOFMEMORY, renamed);
    EXPECT_EQ((std::vector<Entry>{{0, L"a", L"b", kVisible, 0}}), EntriesOf(info.get()));
    // The name index must agree with the unchanged entries: a rename that updated it before
    // failing would lose the old name.
    LONG position = -1;
    EXPECT_EQ(S_OK, info->FindField(BString(L"a").get(), &position));
}

TEST_F(FieldInfoTest, NewEntriesHaveTheirStartValues)
{
    auto info = FieldInfoOf({{4, L"a", L"b", kHidden, 1}});
    BString alias;
    BString extraText;
    // These starting values differ from the expected ones, so a getter that writes nothing fails.
    LONG extraValue = -5;
    LONG first = 0;
    LONG second = 0;
    VARIANT_BOOL hasError = VARIANT_TRUE;
    VARIANT_BOOL extraFlag = VARIANT_TRUE;
    ASSERT_EQ(S_OK, info.query<IGPFieldInfo3>()->get_FieldAlias(0, alias.put()));
    ASSERT_EQ(S_OK, info.query<IGPFieldInfo2>()->get_ExtraText(0, extraText.put()));
    ASSERT_EQ(S_OK, info.query<IGPFieldInfo2>()->get_ExtraValue(0, &extraValue));
    ASSERT_EQ(S_OK, info.query<IGPFieldInfo2>()->GetRange(0, &first, &second));
    ASSERT_EQ(S_OK, info->get_HasError(0, &hasError));
    ASSERT_EQ(S_OK, info.query<IGPFieldInfo4>()->get_ExtraFlag(0, &extraFlag));
    // A new entry has a null alias but an empty, non-null extra text, so the pointers are checked
    // and not just the content.
    EXPECT_EQ(nullptr, alias.get());
    ASSERT_NE(nullptr, extraText.get());
    EXPECT_EQ(L"", extraText.str());
    EXPECT_EQ(0, extraValue);
    EXPECT_EQ(-1, first);
    EXPECT_EQ(-1, second);
    EXPECT_EQ(VARIANT_FALSE, hasError);
    EXPECT_EQ(VARIANT_FALSE, extraFlag);
}

// A copy takes every member the stream form keeps; equality looks at the
// index, the names without regard to case, the split rule and visibility.
TEST_F(FieldInfoTest, CopiesKeepAliasesAndEqualityIgnoresTheExtras)
{
    auto info = FieldInfoOf({{2, L"Pop", L"POP_NEW", kHidden, 1}});
    ASSERT_EQ(S_OK, info.query<IGPFieldInfo3>()->put_FieldAlias(0, BString(L"Population").get()));
    ASSERT_EQ(S_OK, info.query<IGPFieldInfo2>()->put_ExtraValue(0, 9));
    ASSERT_EQ(S_OK, info.query<IGPFieldInfo2>()->put_ExtraText(0, BString(L"more").get()));
    ASSERT_EQ(S_OK, info.query<IGPFieldInfo2>()->SetRange(0, 3, 4));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, info.query<IClone>()->Clone(copy.put()));
    auto copied = copy.query<IGPFieldInfo>();
    EXPECT_EQ(EntriesOf(info.get()), EntriesOf(copied.get()));
    BString alias;
    BString extraText;
    LONG extraValue = 0;
    LONG first = 0;
    LONG second = 0;
    ASSERT_EQ(S_OK, copy.query<IGPFieldInfo3>()->get_FieldAlias(0, alias.put()));
    ASSERT_EQ(S_OK, copy.query<IGPFieldInfo2>()->get_ExtraText(0, extraText.put()));
    ASSERT_EQ(S_OK, copy.query<IGPFieldInfo2>()->get_ExtraValue(0, &extraValue));
    ASSERT_EQ(S_OK, copy.query<IGPFieldInfo2>()->GetRange(0, &first, &second));
    EXPECT_EQ(L"Population", alias.str());
    EXPECT_EQ(L"more", extraText.str());
    EXPECT_EQ(9, extraValue);
    EXPECT_EQ(3, first);
    EXPECT_EQ(4, second);
    EXPECT_TRUE(Equal(info.get(), copied.get()));

    // The case of the new name and the extra value do not count, so the two stay equal; the index
    // does, and 3 against 2 makes them differ.
    ASSERT_EQ(S_OK, copied->put_NewFieldName(0, BString(L"pop_new").get()));
    ASSERT_EQ(S_OK, copy.query<IGPFieldInfo2>()->put_ExtraValue(0, 1));
    EXPECT_TRUE(Equal(info.get(), copied.get()));
    ASSERT_EQ(S_OK, copied->put_FieldIndex(0, 3));
    EXPECT_FALSE(Equal(info.get(), copied.get()));

    // A value assigned from itself keeps its entries.
    ASSERT_EQ(S_OK, info.query<IClone>()->Assign(info.query<IClone>().get()));
    EXPECT_EQ((std::vector<Entry>{{2, L"Pop", L"POP_NEW", kHidden, 1}}), EntriesOf(info.get()));

    // Null names are never equal.
    auto unnamed = FieldInfoOf({});
    // AddField accepts null names; the two values match in everything else and still compare as
    // unequal.
    ASSERT_EQ(S_OK, unnamed->AddField(0, nullptr, nullptr, kVisible, 0));
    auto alsoUnnamed = FieldInfoOf({});
    ASSERT_EQ(S_OK, alsoUnnamed->AddField(0, nullptr, nullptr, kVisible, 0));
    EXPECT_FALSE(Equal(unnamed.get(), alsoUnnamed.get()));

    VARIANT_BOOL equal = VARIANT_TRUE;
    // The data type object supports IClone as well but is of another class; both calls refuse it
    // with an error, where IsEqual could have answered unequal.
    auto type = kavo::testing::New<kavo::GPFieldInfoType, IClone>();
    EXPECT_EQ(E_INVALIDARG, info.query<IClone>()->IsEqual(type.get(), &equal));
    EXPECT_EQ(E_INVALIDARG, info.query<IClone>()->Assign(type.get()));
    EXPECT_EQ(E_POINTER, info.query<IClone>()->Assign(nullptr));

    // The copy is of the same class and changes apart from the original,
    // both ways.
    CLSID originalClass{};
    CLSID copyClass{};
    ASSERT_EQ(S_OK, info.query<IPersist>()->GetClassID(&originalClass));
    ASSERT_EQ(S_OK, copy.query<IPersist>()->GetClassID(&copyClass));
    EXPECT_EQ(originalClass, copyClass);
    // The copy has meanwhile got index 3 and the new name pop_new; the original still has 2 and
    // POP_NEW. Next the original changes, and the copy must keep its one hidden entry.
    EXPECT_EQ((std::vector<Entry>{{2, L"Pop", L"POP_NEW", kHidden, 1}}), EntriesOf(info.get()));
    ASSERT_EQ(S_OK, info->put_Visible(0, kVisible));
    ASSERT_EQ(S_OK, info->AddField(5, BString(L"Area").get(), BString(L"Area").get(), kVisible, 0));
    EXPECT_EQ((std::vector<Entry>{{3, L"Pop", L"pop_new", kHidden, 1}}), EntriesOf(copied.get()));
}

// A value assigned from another shares its entries until one of the two
// changes them: each change, either way round, leaves the other as it was,
// its name index included; a copy that runs out of memory changes nothing.
TEST_F(FieldInfoTest, AssignedValuesKeepTheirOwnEntries)
{
    const std::vector<Entry> start{{0, L"a", L"A", kVisible, 0}, {1, L"b", L"B", kHidden, 1}};
    using Change = std::function<HRESULT(IGPFieldInfo*)>;
    // One change for each kind of write: a flag, a name, removal, adding, alias and range. Each
    // has to give the changed value entries of its own before writing.
    const std::vector<std::pair<const char*, Change>> changes{
        {"visible", [](IGPFieldInfo* info) { return info->put_Visible(0, kHidden); }},
        {"rename", [](IGPFieldInfo* info) { return info->put_FieldName(1, BString(L"c").get()); }},
        {"remove", [](IGPFieldInfo* info) { return info->RemoveField(0); }},
        {"add", [](IGPFieldInfo* info) { return info->AddField(2, BString(L"d").get(), nullptr, kVisible, 0); }},
        {"alias", [](IGPFieldInfo* info) { return QueryAs<IGPFieldInfo3>(info)->put_FieldAlias(0, BString(L"x").get()); }},
        {"range", [](IGPFieldInfo* info) { return QueryAs<IGPFieldInfo2>(info)->SetRange(1, 5, 6); }},
    };
    for (const auto& [what, change] : changes) {
        // Neither side owns the shared entries, so each change runs once on the copy and once on
        // the original, with fresh values every time.
        for (const bool changeCopy : {true, false}) {
            auto original = FieldInfoOf(start);
            auto copy = FieldInfoOf({});
            ASSERT_EQ(S_OK, copy.query<IClone>()->Assign(original.query<IClone>().get())) << what;
            IGPFieldInfo* changed = changeCopy ? copy.get() : original.get();
            IGPFieldInfo* kept = changeCopy ? original.get() : copy.get();
            ASSERT_EQ(S_OK, change(changed)) << what;
            EXPECT_EQ(start, EntriesOf(kept)) << what << changeCopy;
            BString alias;
            LONG first = 0;
            LONG second = 0;
            QueryAs<IGPFieldInfo3>(kept)->get_FieldAlias(0, alias.put());
            // Reads the positions that the alias and range changes write to, 0 and 1, so an entry
            // still shared would show x or 5.
            QueryAs<IGPFieldInfo2>(kept)->GetRange(1, &first, &second);
            EXPECT_EQ(nullptr, alias.get()) << what << changeCopy;
            EXPECT_EQ(-1, first) << what << changeCopy;
            LONG position = -1;
            // Removal would move b to 0 and the rename would take it out of the index; the kept
            // value must still find it at 1.
            EXPECT_EQ(S_OK, kept->FindField(BString(L"b").get(), &position)) << what << changeCopy;
            EXPECT_EQ(1, position) << what << changeCopy;
        }
    }

    auto original = FieldInfoOf(start);
    auto copy = FieldInfoOf({});
    ASSERT_EQ(S_OK, copy.query<IClone>()->Assign(original.query<IClone>().get()));
    // A visible flag needs no string, so what fails is the copy of the shared entries that comes
    // before the change. Both values must still show the start entries.
    SysAllocFailAfterForTests(0);
    const HRESULT hidden = copy->put_Visible(0, kHidden);
    SysAllocFailAfterForTests(-1);
    EXPECT_EQ(E_OUTOFMEMORY, hidden);
    EXPECT_EQ(start, EntriesOf(copy.get()));
    EXPECT_EQ(start, EntriesOf(original.get()));
}

TEST_F(FieldInfoTest, SupportedAtEveryDocumentVersionWithoutReplacement)
{
    auto support = NewFieldInfo().query<IDocumentVersionSupport>();
    VARIANT_BOOL supported = VARIANT_FALSE;
    // Version 0 is supported and -1 is not, so the lower limit lies at 0.
    EXPECT_EQ(S_OK, support->IsSupportedAtVersion(0, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);
    EXPECT_EQ(S_OK, support->IsSupportedAtVersion(-1, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    ComPtr<IUnknown> replacement;
    EXPECT_EQ(E_NOTIMPL, support->ConvertToSupportedObject(0, replacement.put()));
}

TEST_F(FieldInfoTest, TheDataTypeMakesFieldInfosFromText)
{
    auto type = kavo::testing::New<kavo::GPFieldInfoType, IGPDataType>();
    EXPECT_EQ(L"GPFieldInfo", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Field Info", TextOf(type.get(), &IGPDataType::get_DisplayName));
    ComPtr<IGPValue> value;
    // The text carries no index, so the new value's entry has -1.
    ASSERT_EQ(S_OK, type->CreateValue(BString(L"a b HIDDEN NONE").get(), value.put()));
    EXPECT_EQ((std::vector<Entry>{{-1, L"a", L"b", kHidden, 0}}), EntriesOf(QueryAs<IGPFieldInfo>(value.get()).get()));
    ComPtr<IGPMessage> message;
    // No domain is passed, so nothing beyond the type restricts the value; a message is still made
    // and tells that there is no error.
    ASSERT_EQ(S_OK, type->ValidateValue(value.get(), nullptr, message.put()));
    VARIANT_BOOL error = VARIANT_TRUE;
    ASSERT_EQ(S_OK, message->IsError(&error));
    EXPECT_EQ(VARIANT_FALSE, error);
}

} // namespace
