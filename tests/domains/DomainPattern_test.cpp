// What every domain shares: the enumeration list, the browse filters, the
// save versions, the source checks of the copy operations and the messages.
#include "domains/BrowseFilters.h"
#include "domains/DomainPattern.h"
#include "domains/EnumerationList.h"
#include "domains/GPWorkspaceDomain.h"

#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "platform/TestStreams.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/ValueInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kavo::EnumerationList;

// Copies the list through its iterators, so a comparison checks order and repeats as well as the
// values held.
std::vector<LONG> ValuesOf(const EnumerationList& list) { return {list.begin(), list.end()}; }

// The list sets the caller's flag, and the test clears it before each step to see that step's mark
// alone. Adding 4 to {4, 7} leaves the values as they are, yet returns S_OK and sets the flag. The
// flag therefore tells that an edit was asked for, not that the values differ.
TEST(EnumerationListTest, AddsWithoutDuplicatesRemovesTheFirstAndAlwaysMarksTheChange)
{
    bool changed = false;
    EnumerationList list(changed);
    ASSERT_EQ(S_OK, list.Add(4));
    ASSERT_EQ(S_OK, list.Add(7));
    changed = false;
    ASSERT_EQ(S_OK, list.Add(4));
    EXPECT_TRUE(changed);
    EXPECT_EQ((std::vector<LONG>{4, 7}), ValuesOf(list));

    // Append does not look for duplicates, which gives {4, 7, 4}. Removing 4 then takes the one at
    // the front and leaves {7, 4}.
    ASSERT_EQ(S_OK, list.Append(4)); // as loading does
    changed = false;
    ASSERT_EQ(S_OK, list.Remove(4));
    EXPECT_TRUE(changed);
    EXPECT_EQ((std::vector<LONG>{7, 4}), ValuesOf(list));
    changed = false;
    // Removing a value that the list does not hold is no failure, and it still marks the change.
    ASSERT_EQ(S_OK, list.Remove(99));
    EXPECT_TRUE(changed);

    LONG value = -1;
    LONG count = -1;
    ASSERT_EQ(S_OK, list.get_Count(&count));
    EXPECT_EQ(2, count);
    ASSERT_EQ(S_OK, list.get_Item(1, &value));
    EXPECT_EQ(4, value);
    // Indexes run from 0 to count - 1, so with two values both 2 and -1 are refused. A null out
    // pointer has its own status, E_POINTER.
    EXPECT_EQ(E_INVALIDARG, list.get_Item(2, &value));
    EXPECT_EQ(E_INVALIDARG, list.get_Item(-1, &value));
    EXPECT_EQ(E_POINTER, list.get_Item(0, nullptr));
    EXPECT_EQ(E_POINTER, list.get_Count(nullptr));
}

TEST(EnumerationListTest, StreamFormKeepsWhatItReadsAndStopsAtTheEnd)
{
    bool changed = false;
    EnumerationList list(changed);
    list.Append(3);
    list.Append(3);
    list.Append(-1);
    auto stream = teststreams::NewStream();
    ASSERT_EQ(S_OK, list.Write(stream.get()));
    const teststreams::Bytes bytes = teststreams::AllBytes(stream.get());
    // The form is a four-byte count, low byte first, then four bytes for each value. Three values
    // take 16 bytes, and -1 is stored as four 0xFF bytes.
    EXPECT_EQ((teststreams::Bytes{3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), bytes);

    // The list starts with a 9, which must be gone afterwards: reading replaces the values and
    // does not add to them.
    EnumerationList read(changed);
    read.Append(9);
    // Writing has moved the stream's position, so the read has to be sent back to the count first.
    teststreams::Rewind(stream.get());
    ASSERT_EQ(S_OK, read.Read(stream.get()));
    EXPECT_EQ((std::vector<LONG>{3, 3, -1}), ValuesOf(read));

    // A count larger than the stream holds keeps the values read.
    auto truncated = teststreams::StreamOn(teststreams::Bytes{5, 0, 0, 0, 8, 0, 0, 0});
    // The count says 5 but only the value 8 follows. The three values from before are gone and the
    // 8 stays, so a failed read can leave a partly filled list.
    EXPECT_EQ(E_FAIL, read.Read(truncated.get()));
    EXPECT_EQ((std::vector<LONG>{8}), ValuesOf(read));
    // No count at all leaves the list as it was.
    auto empty = teststreams::StreamOn(teststreams::Bytes{});
    // The count is read before the old values are dropped. That order is why a stream without a
    // count changes nothing.
    EXPECT_EQ(E_FAIL, read.Read(empty.get()));
    EXPECT_EQ((std::vector<LONG>{8}), ValuesOf(read));
}

// HoldsEach and AddEach know the other list only as a count and a callable that fetches the value
// at an index, so they can work with the count and item methods of any interface.
TEST(EnumerationListTest, CopiesAndComparesThroughAnotherListsOperations)
{
    bool changed = false;
    EnumerationList mine(changed);
    mine.Append(1);
    const std::vector<LONG> theirs = {2, 1};
    // Does not check the index, so the count passed along with it must not exceed the two values
    // in theirs.
    const auto itemOf = [&](LONG i, LONG* value) {
        *value = theirs[static_cast<std::size_t>(i)];
        return S_OK;
    };
    // Starts as true so that a call that never wrote its result would fail the next check.
    bool holds = true;
    ASSERT_EQ(S_OK, mine.HoldsEach(2, itemOf, holds));
    EXPECT_FALSE(holds);
    // The values are added as Add does it: 2 is new and goes to the end, 1 is already there and is
    // skipped, which gives {1, 2}.
    ASSERT_EQ(S_OK, mine.AddEach(2, itemOf));
    EXPECT_EQ((std::vector<LONG>{1, 2}), ValuesOf(mine));
    // Order does not matter, counts do.
    ASSERT_EQ(S_OK, mine.HoldsEach(2, itemOf, holds));
    EXPECT_TRUE(holds);
    // The one value asked for, 2, is held here, but this list has two values and the other count
    // is 1, so the lists differ.
    ASSERT_EQ(S_OK, mine.HoldsEach(1, itemOf, holds));
    EXPECT_FALSE(holds);
    // The callable's own failure status comes back to the caller, and the result must not turn
    // true on that path.
    const auto failing = [](LONG, LONG*) { return E_INVALIDARG; };
    EXPECT_EQ(E_INVALIDARG, mine.HoldsEach(2, failing, holds));
    EXPECT_FALSE(holds);
}

// A record holding a type list and a number after it, walked by the
// member lists: the list read from a workspace domain's operations.
struct ListRecord {
    // Declared ahead of types, whose initializer takes it as the flag to mark.
    bool changed = false;
    EnumerationList types{changed};
    // Stands behind the list in the stream. If it is still -1 after a read, the read did not get
    // past the list.
    LONG after = -1;

    // The rule is a template parameter, so the same record yields one member list for each rule
    // under test.
    template <kavo::ListRule Rule>
    static constexpr auto Members()
    {
        using Face = IGPWorkspaceDomain;
        // The two interface methods serve copying and comparing, where the values come from
        // another object. The stream form uses the list's own reading, set here to keep a repeated
        // value once. The number after it takes part in the stream form only.
        return std::tuple{kavo::ListOf(&ListRecord::types, &Face::get_WorkspaceTypeCount, &Face::get_WorkspaceType)
                              .Reading(EnumerationList::Repeats::ReadOnce)
                              .CopiedBy(Rule),
                          kavo::StoredMember(nullptr, &ListRecord::after)};
    }
};

// A workspace domain loaded with the types as they stand, repeats kept.
ComPtr<IGPWorkspaceDomain> WorkspaceDomainOf(std::initializer_list<LONG> types)
{
    // The bytes are written by hand: a two-byte version 1, a four-byte count, then the values. {2,
    // 4, 4} takes 2 + 4 + 12 = 18 bytes. Loading is used because it keeps repeats, which the
    // comparison rows below depend on.
    auto stream = teststreams::NewStream();
    EXPECT_EQ(S_OK, OxStreamWrite(stream.get(), static_cast<SHORT>(1)));
    EXPECT_EQ(S_OK, OxStreamWrite(stream.get(), static_cast<LONG>(types.size())));
    for (const LONG type : types)
        EXPECT_EQ(S_OK, OxStreamWrite(stream.get(), type));
    auto domain = kavo::testing::New<kavo::GPWorkspaceDomain, IGPWorkspaceDomain>();
    // Loads from a second stream made of the same bytes, so that reading starts at the version and
    // not where writing ended.
    auto loading = teststreams::StreamOn(teststreams::AllBytes(stream.get()));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(domain.get())->Load(loading.get()));
    return domain;
}

// The list kind: its stream form cut anywhere keeps what the list's own
// reading keeps and nothing after it, whatever the Keep rule; a copy and a
// comparison by each rule.
TEST(EnumerationListTest, AListMemberKeepsItsOwnFormAndFollowsItsRule)
{
    using kavo::ListRule;
    kavo::testing::ScopedValueClasses classes;
    ListRecord written;
    for (const LONG type : {5, 3, 5})
        ASSERT_EQ(S_OK, written.types.Append(type));
    written.after = 9;
    auto stream = teststreams::NewStream();
    ASSERT_EQ(S_OK, kavo::members::WriteStream(stream.get(), written, ListRecord::Members<ListRule::AsItStands>(), 1,
                                               TRUE));
    const teststreams::Bytes whole = teststreams::AllBytes(stream.get());
    // Count, three values and the number after them make 20 bytes with no version in front, so the
    // cut positions below count from the list's own first byte.
    ASSERT_EQ(4u + 3 * 4 + 4, whole.size());

    // Each row cuts the 20 bytes at a position and states what must remain. At 16 bytes the list
    // is complete, count and 5, 3, 5, but the number after it is missing, so the read as a whole
    // still fails.
    struct Cut {
        std::size_t bytes;
        HRESULT status;
        std::vector<LONG> types;
        LONG after;
    } cuts[] = {
        {0, E_FAIL, {1}, -1},        // no count: the list as it was
        {8, E_FAIL, {5}, -1},        // one value read, then the end
        {16, E_FAIL, {5, 3}, -1},    // the stream's repeat is read once
        {whole.size(), S_OK, {5, 3}, 9},
    };
    for (const Cut& c : cuts) {
        for (const kavo::Keep keep : {kavo::Keep::Whole, kavo::Keep::EachRead}) {
            SCOPED_TRACE(c.bytes);
            ListRecord read;
            // The 1 tells an untouched list from a replaced one: it survives only in the row where
            // not even the count could be read.
            ASSERT_EQ(S_OK, read.types.Append(1));
            auto cut = teststreams::StreamOn(teststreams::Bytes(whole.begin(), whole.begin() + static_cast<long>(c.bytes)));
            EXPECT_EQ(c.status,
                      kavo::members::ReadStream(cut.get(), read, ListRecord::Members<ListRule::AsItStands>(), 1, keep));
            EXPECT_EQ(c.types, ValuesOf(read.types));
            EXPECT_EQ(c.after, read.after);
        }
    }

    // Copies: as the other list stands, or each value once; a copy replaces
    // what the list held.
    ListRecord record;
    ASSERT_EQ(S_OK, record.types.Append(8));
    auto theirs = WorkspaceDomainOf({2, 4});
    ASSERT_EQ(S_OK, kavo::members::CopyFrom(theirs.get(), record, ListRecord::Members<ListRule::AsItStands>()));
    EXPECT_EQ((std::vector<LONG>{2, 4}), ValuesOf(record.types));
    EXPECT_EQ(-1, record.after); // a stored member is not copied
    // A string value has no workspace type methods to copy from. It is refused before the list is
    // cleared, so the earlier copy survives.
    EXPECT_EQ(E_INVALIDARG, kavo::members::CopyFrom(kavo::testing::New<kavo::GPString, IUnknown>().get(), record,
                                                    ListRecord::Members<ListRule::AsItStands>()));
    EXPECT_EQ((std::vector<LONG>{2, 4}), ValuesOf(record.types));

    // Comparisons: the same values as often in any order, or as many values
    // each held here.
    struct Compared {
        // {2, 2, 4} against {2, 4, 4} separates the rules. As it stands they differ, since 2
        // occurs twice here and once there. With each value once they match, since both have three
        // values and 2 and 4 are held here. {2, 4} against {2, 5} fails both rules because 5 is
        // not held.
        std::vector<LONG> mine;
        std::initializer_list<LONG> theirs;
        bool asItStands;
        bool eachOnce;
    } compared[] = {
        {{2, 4}, {4, 2}, true, true},
        {{2, 4}, {2}, false, false},
        {{2, 2, 4}, {2, 4, 4}, false, true},
        {{2, 4}, {2, 5}, false, false},
        {{}, {}, true, true},
    };
    for (const Compared& c : compared) {
        ListRecord mine;
        for (const LONG type : c.mine)
            ASSERT_EQ(S_OK, mine.types.Append(type));
        auto other = WorkspaceDomainOf(c.theirs);
        // Starts as the opposite of the expected answer, so a comparison that left its result
        // unwritten would be noticed.
        bool same = !c.asItStands;
        ASSERT_EQ(S_OK, kavo::members::SameAs(other.get(), mine, ListRecord::Members<ListRule::AsItStands>(), same));
        EXPECT_EQ(c.asItStands, same) << c.mine.size();
        same = !c.eachOnce;
        ASSERT_EQ(S_OK, kavo::members::SameAs(other.get(), mine, ListRecord::Members<ListRule::EachOnce>(), same));
        EXPECT_EQ(c.eachOnce, same) << c.mine.size();
    }
}

// Reads a filter array back as plain texts, so that a test can compare a whole list in one step.
class BrowseFiltersTest : public ::testing::Test {
protected:
    static std::vector<std::wstring> TextsOf(IArray* filters)
    {
        std::vector<std::wstring> texts;
        LONG count = 0;
        EXPECT_EQ(S_OK, filters->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            EXPECT_EQ(S_OK, filters->get_Element(i, element.put()));
            auto text = QueryAs<IGPString>(element.get());
            BString value;
            if (text) {
                EXPECT_EQ(S_OK, text->get_Value(value.put()));
            }
            // An element that is no string value gets a text of its own. It then shows up as a
            // difference in the comparison and is not mistaken for a string that was never set,
            // which reads as empty.
            texts.push_back(text ? value.str() : L"<no string>");
        }
        return texts;
    }

    // Lets the string value class be created by its identifier for as long as each test runs.
    kavo::testing::ScopedValueClasses values_;
};

// One key can stand for more than one filter: key 1 adds two. The rows hold short names, and the
// builder puts kavo_browseDialogFilters_ in front of them.
constexpr kavo::BrowseFilterRow kTypeRows[] = {
    {0, {L"folders"}},
    {1, {L"geodatabases_file", L"geodatabases_mobile"}},
};

TEST_F(BrowseFiltersTest, EachKeyAddsItsRowInOrderAndUnlistedKeysAddWhatTheTableSays)
{
    // 5 is in no row and 1 comes twice. The result follows the order of the keys, not of the
    // table, and a repeated key adds its filters again: 2 + 1 + 2 = 5 texts, or 6 where the
    // unlisted key adds one.
    const LONG keys[] = {1, 5, 0, 1};
    const struct {
        kavo::UnlistedKey unlisted;
        std::vector<std::wstring> expected;
    } cases[] = {
        {kavo::UnlistedKey::AddsNothing,
         {L"kavo_browseDialogFilters_geodatabases_file", L"kavo_browseDialogFilters_geodatabases_mobile",
          L"kavo_browseDialogFilters_folders", L"kavo_browseDialogFilters_geodatabases_file",
          L"kavo_browseDialogFilters_geodatabases_mobile"}},
        {kavo::UnlistedKey::AddsUnsetFilter,
         {L"kavo_browseDialogFilters_geodatabases_file", L"kavo_browseDialogFilters_geodatabases_mobile", L"",
          L"kavo_browseDialogFilters_folders", L"kavo_browseDialogFilters_geodatabases_file",
          L"kavo_browseDialogFilters_geodatabases_mobile"}},
        {kavo::UnlistedKey::AddsFallback,
         {L"kavo_browseDialogFilters_geodatabases_file", L"kavo_browseDialogFilters_geodatabases_mobile",
          L"kavo_browseDialogFilters_all", L"kavo_browseDialogFilters_folders",
          L"kavo_browseDialogFilters_geodatabases_file", L"kavo_browseDialogFilters_geodatabases_mobile"}},
    };
    for (const auto& c : cases) {
        // The fallback row is supplied in every case, which shows that the other two settings
        // leave it unused.
        const kavo::BrowseFilterTable table{kTypeRows, c.unlisted, {-1, {L"all"}}};
        ComPtr<IArray> filters;
        ASSERT_EQ(S_OK, kavo::BuildBrowseFilters<LONG>(table, keys, filters.put()));
        ASSERT_TRUE(filters);
        EXPECT_EQ(c.expected, TextsOf(filters.get()));
    }
}

TEST_F(BrowseFiltersTest, ExtensionsMatchWithoutCaseAndAnEmptyListMayHandOutNothing)
{
    constexpr kavo::BrowseExtensionRow rows[] = {{L"lyrx", {L"layers_lyrx"}}, {L"kavoTasks", {L"taskFiles"}}};
    // The final false makes an empty result come back as a null array instead of an array without
    // elements.
    const kavo::BrowseExtensionTable table{rows, kavo::UnlistedKey::AddsNothing, {}, false};
    const wchar_t* const extensions[] = {L"KAVOTASKS", L"doc", L"Lyrx"};
    ComPtr<IArray> filters;
    ASSERT_EQ(S_OK, kavo::BuildBrowseFilters<const wchar_t*>(table, extensions, filters.put()));
    ASSERT_TRUE(filters);
    EXPECT_EQ((std::vector<std::wstring>{L"kavo_browseDialogFilters_taskFiles", L"kavo_browseDialogFilters_layers_lyrx"}),
              TextsOf(filters.get()));

    const wchar_t* const unknown[] = {L"doc"};
    // The call succeeds although no array is handed out, so callers of such a table must test the
    // pointer and not only the status.
    ASSERT_EQ(S_OK, kavo::BuildBrowseFilters<const wchar_t*>(table, unknown, filters.put()));
    EXPECT_FALSE(filters);
    // A table that hands out empty lists gives an empty array.
    const kavo::BrowseFilterTable types{kTypeRows};
    ASSERT_EQ(S_OK, kavo::BuildBrowseFilters<LONG>(types, {}, filters.put()));
    ASSERT_TRUE(filters);
    EXPECT_TRUE(TextsOf(filters.get()).empty());
    EXPECT_EQ(E_POINTER, kavo::BuildBrowseFilters<LONG>(types, {}, nullptr));
}

TEST_F(BrowseFiltersTest, OneFilterObjectOrNone)
{
    ComPtr<IArray> filters;
    ASSERT_EQ(S_OK, kavo::HandOutFilterObject(kavo::CLSID_GPString, filters.put()));
    ASSERT_TRUE(filters);
    EXPECT_EQ(1u, TextsOf(filters.get()).size());
    // A filter class that cannot be created hands out nothing.
    constexpr CLSID kMissing = MakeGuid("{5D7A0C3E-91B4-4F62-8E0A-3C1B7D9E2F40}");
    // The failed creation is not passed on: the status is S_OK and the array is null.
    ASSERT_EQ(S_OK, kavo::HandOutFilterObject(kMissing, filters.put()));
    EXPECT_FALSE(filters);
    // The cast selects the form that takes a finished object instead of a class identifier.
    EXPECT_EQ(E_POINTER, kavo::HandOutFilterObject(static_cast<IUnknown*>(nullptr), nullptr));
}

TEST(DomainSaveVersionTest, OneTableServesTheOlderLineByPositionAndTheNewerByItsLastEntry)
{
    // The position is the older document version: 0 gives 3, and 5 gives the last entry, 4.
    // Versions past the table's end also get that last entry.
    constexpr SaveVersionEntry table[] = {3, 3, 3, 3, 3, 4};
    const struct {
        kavoTerrixVersion document;
        SHORT expected;
    } cases[] = {
        {kavoTerrixVersionDesktop0, 3},
        {kavoTerrixVersionDesktop5, 4},
        {kavoTerrixVersionDesktop20, 4},
        {kavoTerrixVersionVyn100, 4},
        {kavoTerrixVersionCurrent, 4},
    };
    for (const auto& c : cases) {
        auto stream = kavo::testing::StreamFor(c.document);
        EXPECT_EQ(c.expected, kavo::DomainSaveVersion(stream.get(), table)) << c.document;
    }
}

TEST(DomainXmlTypeTest, IsTheClassNameOfTheIdentityNotItsClassNameText)
{
    // Static because a constexpr identity may hold only the address of an object with static
    // storage.
    static constexpr CLSID kClass = MakeGuid("{07DB9832-C818-41D3-86D7-138F84B0A33F}");
    // The two names differ on purpose, so the check shows which of them becomes the XML type.
    constexpr kavo::ClassIdentity identity{&kClass, L"GPGdbAnnoDomain", nullptr, L"GpAnnoDomain"};
    ComPtr<IXMLSerializeData> data;
    ASSERT_EQ(S_OK, CreateXmlWriter(L"Domain", data.put()));
    ASSERT_EQ(S_OK, kavo::SetDomainXmlType(data.get(), identity));
    BString type;
    ASSERT_EQ(S_OK, data->GetTypeName(type.put()));
    EXPECT_EQ(L"GPGdbAnnoDomain", type.view());
    EXPECT_EQ(E_POINTER, kavo::SetDomainXmlType(nullptr, identity));
}

TEST(EqualitySourceTest, AsksTheOtherForTheOwnInterface)
{
    kavo::testing::ScopedValueClasses values;
    ComPtr<IClone> text;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, text));
    VARIANT_BOOL equal = VARIANT_TRUE;
    ComPtr<IGPString> own;
    // The result is set to false before any comparing, so a caller can simply return when the
    // other object turns out to be of another kind.
    EXPECT_EQ(S_OK, kavo::EqualitySource(text.get(), &equal, own));
    EXPECT_TRUE(own);
    EXPECT_FALSE(equal);

    ComPtr<IGPCodedValueDomain> other;
    equal = VARIANT_TRUE;
    // A missing interface is a plain "not equal": S_OK with a null pointer. The caller has to test
    // the pointer before using it.
    EXPECT_EQ(S_OK, kavo::EqualitySource(text.get(), &equal, other));
    EXPECT_FALSE(other);
    EXPECT_FALSE(equal);
    // The optional last argument replaces S_OK as the status for a missing interface.
    EXPECT_EQ(E_NOINTERFACE, kavo::EqualitySource(text.get(), &equal, other, E_NOINTERFACE));
    EXPECT_EQ(E_POINTER, kavo::EqualitySource(nullptr, &equal, other));
    EXPECT_EQ(E_POINTER, kavo::EqualitySource(text.get(), nullptr, other));
}

TEST(DomainMessagesTest, AListReportsItsMembersAndAPlainMessageNothing)
{
    ComPtr<IGPMessage> plain;
    ASSERT_EQ(S_OK, kavo::NewPlainMessage(plain));
    EXPECT_TRUE(kavo::ReportsNoProblem(plain.get()));
    EXPECT_FALSE(kavo::ReportsError(plain.get()));

    ComPtr<IGPMessage> error;
    ComPtr<IGPMessageCode> code;
    ASSERT_EQ(S_OK, kavo::NewDomainMessage(error.put(), code));
    // The code object and the message are two faces of one message, so rejecting through the code
    // makes the message an error. The status S_FALSE counts as success for SUCCEEDED, so a
    // rejection has to be told by comparing.
    ASSERT_EQ(S_FALSE, kavo::RejectValueWithoutArgument(code.get(), 892));
    EXPECT_TRUE(kavo::ReportsError(error.get()));
    EXPECT_FALSE(kavo::ReportsNoProblem(error.get()));

    ComPtr<IGPMessageList> list;
    ASSERT_EQ(S_OK, kavo::NewMessageList(list));
    auto asMessage = list.query<IGPMessage>();
    EXPECT_TRUE(kavo::ReportsNoProblem(asMessage.get()));
    ASSERT_EQ(S_OK, list->AddMessage(plain.get()));
    // The plain message comes first, which shows that one error anywhere among the members makes
    // the list an error.
    ASSERT_EQ(S_OK, list->AddMessage(error.get()));
    EXPECT_TRUE(kavo::ReportsError(asMessage.get()));
    // Null answers false to both questions, so neither can be used as the negation of the other.
    EXPECT_FALSE(kavo::ReportsError(nullptr));
    EXPECT_FALSE(kavo::ReportsNoProblem(nullptr));
}

} // namespace
