// Table views of a CSV and a GeoPackage table written with GDAL: made from
// their paths through the utilities object, with their field info, where
// clause and names through the stream and XML forms; the type's values and
// checks; subtype tables with and without their list of views.
#include "tables/TableViewFixture.h"

#include "tables/ListTestClasses.h"

#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "elemfound/XmlSerialize.h"
#include "host/GxFilters.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/IFIDSet.h"
#include "storefound/IField.h"
#include "support/ValueProbes.h"
#include "tables/GPSubtypeTable.h"
#include "tables/GPTableView.h"
#include "values/GPString.h"
#include "veltraxis/IGPFieldInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Reads the names through the view's data element, so the element's field list is under test too.
// A view without an element, or an element without fields, gives an empty vector, so the caller's
// comparison fails instead of a null pointer being used.
std::vector<std::wstring> FieldNamesOf(IGPTableView* view)
{
    std::vector<std::wstring> names;
    ComPtr<IDETable> table;
    EXPECT_EQ(S_OK, view->get_DETable(table.put()));
    ComPtr<IFields> fields;
    if (!table || FAILED(table->get_Fields(fields.put())) || !fields)
        return names;
    LONG count = 0;
    EXPECT_EQ(S_OK, fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        EXPECT_EQ(S_OK, fields->get_Field(i, field.put()));
        names.push_back(TextOf(field.get(), &IField::get_Name));
    }
    return names;
}

// A field info over the view's table, with the last field hidden.
ComPtr<IGPFieldInfo> FieldInfoOf(IGPTableView* view)
{
    // The field info is filled from the element's own fields, so its indexes follow the order that
    // FieldNamesOf returns.
    auto info = Create<IGPFieldInfo>(CLSID_GPFieldInfo);
    ComPtr<IDETable> table;
    EXPECT_EQ(S_OK, view->get_DETable(table.put()));
    EXPECT_EQ(S_OK, info->InitFromTable(table.get(), nullptr));
    LONG count = 0;
    EXPECT_EQ(S_OK, info->get_Count(&count));
    // With three fields the count is 3 and index 2 is hidden. The caller later reads visibility at
    // the same place, computed as the size of its expected list less one. A table without fields
    // would give the index -1 here.
    EXPECT_EQ(S_OK, info->put_Visible(count - 1, VARIANT_FALSE));
    return info;
}

TEST_F(TableViewTest, ViewsOfRealTablesKeepTheirMembersThroughStreamAndXml)
{
    // Both tables have three fields but name their identifier column differently, OID for the CSV
    // and fid for the GeoPackage, so a fixed identifier name would fail one of the cases.
    const struct {
        std::wstring path;
        std::vector<std::wstring> fields;
        const wchar_t* oidField;
    } cases[] = {
        {CsvPath(), {L"OID", L"name", L"lanes"}, L"OID"},
        {GeoPackagePath(), {L"fid", L"owner", L"area"}, L"fid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        auto view = ViewOf(c.path);
        // The text has to be compared before the members are set further down, while the view
        // still carries nothing but what its path gave it.
        EXPECT_EQ(c.path, TextOf(view.get()));
        EXPECT_EQ(c.fields, FieldNamesOf(view.get()));
        ComPtr<IDETable> table;
        EXPECT_EQ(S_OK, view->get_DETable(table.put()));
        EXPECT_EQ(c.oidField, TextOf(table.get(), &IDETable::get_OIDFieldName));

        // The temporary pointer returned by FieldInfoOf goes away at the end of this statement, so
        // the view has to keep the field info alive itself for the saving below.
        EXPECT_EQ(S_OK, view->putref_FieldInfo(FieldInfoOf(view.get()).get()));
        // The clause names a field that the GeoPackage table does not have, and setting it must
        // succeed there too. Storing a clause is therefore not tied to a check against the fields.
        EXPECT_EQ(S_OK, view->put_WhereClause(BString(L"lanes > 2").get()));
        EXPECT_EQ(S_OK, view->put_LayerID(7));
        EXPECT_EQ(S_OK, view->put_DisplayName(BString(L"Roads").get()));
        // The rep ID belongs to the second interface, so it is reached by a query on the same
        // object, and what is set here must be saved with the rest of the view.
        EXPECT_EQ(S_OK, QueryAs<IGPTableView2>(view.get())->put_RepID(3));

        // The stream form is read into an object made beforehand, while the XML form below creates
        // its object itself. Both results are then held to the same checks. A failed load ends the
        // test here, because the loop uses the copies without testing them for null.
        auto fromStream = Create<IGPTableView>(CLSID_GPTableView);
        ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(view.get())));
        ComPtr<IGPTableView> fromXml;
        ASSERT_EQ(S_OK, XmlDeserializeObject(XmlOf(view.get(), L"Value").c_str(), L"GPTableView",
                                             IGPTableView::iid, fromXml.put_void()));
        for (IGPTableView* copy : {fromStream.get(), fromXml.get()}) {
            // Equality alone would not show which member was lost, so the members are also read
            // one by one below.
            EXPECT_TRUE(Equal(copy, view.get()));
            EXPECT_EQ(c.fields, FieldNamesOf(copy));
            EXPECT_EQ(L"lanes > 2", TextOf(copy, &IGPTableView::get_WhereClause));
            EXPECT_EQ(L"Roads", TextOf(copy, &IGPTableView::get_DisplayName));
            // Starts at 0, which differs from the stored 3, so a getter that succeeds without
            // writing is noticed.
            LONG id = 0;
            EXPECT_EQ(S_OK, QueryAs<IGPTableView2>(copy)->get_RepID(&id));
            EXPECT_EQ(3, id);
            ComPtr<IGPFieldInfo> info;
            EXPECT_EQ(S_OK, copy->get_FieldInfo(info.put()));
            // This has to end the test when the copy has no field info, since the next call goes
            // through the pointer.
            ASSERT_TRUE(info);
            // Starts as visible, the opposite of the expected answer, so an untouched out value
            // cannot pass for a hidden field.
            VARIANT_BOOL visible = VARIANT_TRUE;
            // For three fields this is index 2, the one FieldInfoOf hid before the view was saved.
            EXPECT_EQ(S_OK, info->get_Visible(static_cast<LONG>(c.fields.size()) - 1, &visible));
            EXPECT_EQ(VARIANT_FALSE, visible);
        }
        // Another where clause is another view.
        EXPECT_EQ(S_OK, fromStream->put_WhereClause(BString(L"lanes > 3").get()));
        // This copy was equal to the view a moment ago and only its clause has changed since, so
        // the difference must come from comparing the clause.
        EXPECT_FALSE(Equal(fromStream.get(), view.get()));
    }
}

// A stored view reads each object back only as its member's own class: a
// selection stored under another class's identifier is refused.
TEST_F(TableViewTest, StoredObjectsOfOtherClassesAreRefused)
{
    // The stored bytes are loaded twice, first as saved and then with one class identifier
    // exchanged. The first load shows that the bytes are good, so the refusal of the second can be
    // put down to the exchange.
    auto view = ViewOf(CsvPath());
    auto fids = Create<IFIDSet>(CLSID_FIDSet);
    fids->Add(3);
    // The selection has to be set before saving, so that its class identifier is among the bytes
    // and the search below has something to find.
    ASSERT_EQ(S_OK, view->putref_FIDSet(fids.get()));
    teststreams::Bytes bytes = SavedBytes(view.get());
    // The identifier is searched for as it lies in memory, 16 bytes, which relies on the stream
    // holding it in that same layout.
    const auto* own = reinterpret_cast<const std::uint8_t*>(&CLSID_FIDSet);
    auto at = std::search(bytes.begin(), bytes.end(), own, own + sizeof(CLSID));
    // Without a match the copy further down would write past the end of the bytes, so the test
    // must stop here.
    ASSERT_NE(bytes.end(), at);
    auto reloaded = Create<IGPTableView>(CLSID_GPTableView);
    EXPECT_EQ(S_OK, LoadFrom(reloaded.get(), bytes));
    // The replacement is also a known class, one that a view holds in its field info member. The
    // refusal therefore depends on the member the object is stored for, not on the class being
    // unknown. Both identifiers have the same length, so the bytes after them keep their places.
    const auto* other = reinterpret_cast<const std::uint8_t*>(&CLSID_GPFieldInfo);
    std::copy(other, other + sizeof(CLSID), at);
    EXPECT_EQ(E_FAIL, LoadFrom(Create<IGPTableView>(CLSID_GPTableView).get(), bytes));
}

// Follows the text through its sources in turn: an empty name gives way to the catalog path, a
// name that is set wins over the path, and a text that leads to no table still remains as the
// name.
TEST_F(TableViewTest, TextIsTheNameElseTheCatalogPath)
{
    auto view = ViewOf(CsvPath());
    EXPECT_EQ(S_OK, view->put_NameString(BString(L"").get()));
    // The empty name string counts as no name, so the text is the path again and not an empty
    // string.
    EXPECT_EQ(CsvPath(), TextOf(view.get()));
    EXPECT_EQ(S_OK, view->put_NameString(BString(L"My roads").get()));
    EXPECT_EQ(L"My roads", TextOf(view.get()));

    // A text that names no table keeps the name alone.
    auto unnamed = Create<IGPValue>(CLSID_GPTableView);
    ComPtr<IGPMessage> message;
    // S_FALSE is a success code, so a caller that tests with FAILED goes on as if the text had
    // been read. The text is kept all the same, as the next check shows.
    EXPECT_EQ(S_FALSE, unnamed->SetAsText(BString(L"nowhere/nothing.csv").get(), message.put()));
    EXPECT_EQ(L"nowhere/nothing.csv", TextOf(unnamed.get()));
    // A view that knows no table but carries a name is not empty. Emptying it must drop that name
    // as well, or the last check would fail.
    EXPECT_FALSE(IsEmptyValue(unnamed.get()));
    EXPECT_EQ(S_OK, unnamed->Empty());
    EXPECT_TRUE(IsEmptyValue(unnamed.get()));
}

// One call to CreateValue has three possible outcomes: a table element for a path, the document's
// own view when the hook knows the text, and a view holding the bare name when neither source
// does.
TEST_F(TableViewTest, TheTypeMakesTheDocumentsViewElseTheTableElement)
{
    auto type = Create<IGPDataType>(CLSID_GPTableViewType);
    ComPtr<IGPValue> value;
    // This call comes before the hooks are set, so no document view is on offer and the path alone
    // decides the result.
    ASSERT_EQ(S_OK, type->CreateValue(BString(GeoPackagePath()).get(), value.put()));
    EXPECT_TRUE(QueryAs<IDETable>(value.get()));
    EXPECT_FALSE(QueryAs<IGPTableView>(value.get()));

    auto documentView = ViewOf(CsvPath());
    ProjectHooks hooks;
    // The hook answers S_FALSE and leaves the out pointer alone for texts it does not know, and
    // for Roads it hands the caller one reference through detach. It captures documentView by
    // reference, so it may be called only while that local is alive.
    hooks.addTableViewToDocument = [&](BSTR path, IUnknown** view) -> HRESULT {
        if (std::wstring_view(path) != L"Roads")
            return S_FALSE;
        *view = QueryAs<IUnknown>(documentView.get()).detach();
        return S_OK;
    };
    ScopedUtilitiesDoubles::SetProjectHooks(std::move(hooks));
    ASSERT_EQ(S_OK, type->CreateValue(BString(L"Roads").get(), value.put()));
    // Identity is checked, not equality: the document's view itself has to come back, since
    // changes to a copy would not reach the document.
    EXPECT_TRUE(IsSameObject(value.get(), documentView.get()));

    // Neither: the base's value, a view of the name alone.
    ASSERT_EQ(S_OK, type->CreateValue(BString(L"Elsewhere").get(), value.put()));
    EXPECT_TRUE(QueryAs<IGPTableView>(value.get()));
    EXPECT_EQ(L"Elsewhere", TextOf(value.get()));
}

// The relation between the two types is one way. A subtype table passes where a table view is
// wanted, but a plain view does not pass where a subtype table is wanted.
TEST_F(TableViewTest, TypesAcceptViewsAndTableElements)
{
    auto viewType = Create<IGPDataType>(CLSID_GPTableViewType);
    auto subtypeType = Create<IGPDataType>(CLSID_GPSubtypeTableType);
    // Validation returns S_OK even for a refused value, so the verdict has to be read from the
    // message. The flag starts as false, and the comparison with VARIANT_FALSE turns it into a
    // plain bool.
    const auto isError = [](IGPMessage* message) {
        VARIANT_BOOL error = VARIANT_FALSE;
        EXPECT_EQ(S_OK, message->IsError(&error));
        return error != VARIANT_FALSE;
    };
    auto view = QueryAs<IGPValue>(ViewOf(CsvPath()).get());
    ComPtr<IGPTableView> viewInterface = QueryAs<IGPTableView>(view.get());
    ComPtr<IDETable> element;
    EXPECT_EQ(S_OK, viewInterface->get_DETable(element.put()));
    // The subtype table and the string are left without content, so the cases with them are
    // decided by the kind of the value.
    auto subtype = Create<IGPValue>(CLSID_GPSubtypeTable);
    auto string = Create<IGPValue>(CLSID_GPString);
    auto elementValue = QueryAs<IGPValue>(element.get());
    // The cases hold raw pointers without references of their own, so the smart pointers above
    // must outlive the loop.
    const struct {
        IGPDataType* type;
        IGPValue* value;
        bool valid;
    } cases[] = {
        {viewType.get(), view.get(), true},
        {viewType.get(), elementValue.get(), true},
        {viewType.get(), subtype.get(), true},
        {viewType.get(), string.get(), false},
        {subtypeType.get(), subtype.get(), true},
        {subtypeType.get(), view.get(), false},
    };
    for (const auto& c : cases) {
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, c.type->ValidateValue(c.value, nullptr, message.put()));
        // The message reports an error exactly when the case is marked as not valid, hence the
        // negation.
        EXPECT_EQ(!c.valid, isError(message.get()));
    }
    ComPtr<IGPMessage> message;
    // The same one-way rule for types as for values: subtype against view is an error, while
    // subtype against subtype and view against subtype are not.
    EXPECT_EQ(S_OK, subtypeType->ValidateDataType(viewType.get(), message.put()));
    EXPECT_TRUE(isError(message.get()));
    EXPECT_EQ(S_OK, subtypeType->ValidateDataType(subtypeType.get(), message.put()));
    EXPECT_FALSE(isError(message.get()));
    EXPECT_EQ(S_OK, viewType->ValidateDataType(subtypeType.get(), message.put()));
    EXPECT_FALSE(isError(message.get()));

    EXPECT_EQ(L"Subtype Layer", TextOf(subtypeType.get(), &IGPDataType::get_DisplayName));
    for (IGPDataType* type : {viewType.get(), subtypeType.get()}) {
        ComPtr<IArray> filters;
        ASSERT_EQ(S_OK, QueryAs<IGxFilterInfo>(type)->get_SaveGxObjectFilters(filters.put()));
        LONG count = 0;
        EXPECT_EQ(S_OK, filters->get_Count(&count));
        // Reading element 0 below depends on this count, so a different count ends the test.
        ASSERT_EQ(1, count);
        ComPtr<IUnknown> filter;
        EXPECT_EQ(S_OK, filters->get_Element(0, filter.put()));
        EXPECT_TRUE(QueryAs<IGxObjectFilter>(filter.get()));
    }
}

// Adds a builder and a reader for the list of views. Both keep a table that has no list apart from
// one whose list has no items, because the tests expect different behaviour from the two.
class SubtypeTableTest : public TableViewTest {
protected:
    // A subtype table of the GeoPackage table holding views of the paths.
    ComPtr<IGPStandaloneTableCollection> SubtypeOf(std::initializer_list<std::wstring> paths)
    {
        auto subtype = Create<IGPValue>(CLSID_GPSubtypeTable);
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, subtype->SetAsText(BString(GeoPackagePath()).get(), message.put()));
        auto collection = QueryAs<IGPStandaloneTableCollection>(subtype.get());
        // No paths means that putref_Tables is not called, so the collection stays without a list
        // object. Passing an empty array instead would be a different state.
        if (paths.size() == 0)
            return collection;
        auto list = Create<IArray>(CLSID_ArrayObject);
        for (const std::wstring& path : paths)
            EXPECT_EQ(S_OK, list->Add(ViewOf(path).get()));
        EXPECT_EQ(S_OK, collection->putref_Tables(list.get()));
        return collection;
    }
    // Reduces the list to the texts of its items, so lists can be compared by content and order. A
    // table without a list gives the single marker text, while an empty list gives an empty
    // vector, which keeps the two states apart in comparisons.
    static std::vector<std::wstring> ListTexts(IGPStandaloneTableCollection* collection)
    {
        std::vector<std::wstring> texts;
        ComPtr<IArray> list;
        EXPECT_EQ(S_OK, collection->get_Tables(list.put()));
        LONG count = 0;
        if (!list)
            return {L"(no list)"};
        EXPECT_EQ(S_OK, list->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> item;
            EXPECT_EQ(S_OK, list->get_Element(i, item.put()));
            texts.push_back(TextOf(item.get()));
        }
        return texts;
    }
};

// Sends a table with a list and one without through both stored forms, then looks at the bytes of
// the count and at loads with false counts.
TEST_F(SubtypeTableTest, ItsListOfViewsTravelsInOrderAndWithoutAListStaysWithout)
{
    // The CSV path appears twice, so a list that dropped repeated items would come back with two
    // texts instead of three.
    auto three = SubtypeOf({CsvPath(), GeoPackagePath(), CsvPath()});
    auto none = SubtypeOf({});
    for (IGPStandaloneTableCollection* subtype : {three.get(), none.get()}) {
        auto fromStream = Create<IGPStandaloneTableCollection>(CLSID_GPSubtypeTable);
        ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(subtype)));
        ComPtr<IGPStandaloneTableCollection> fromXml;
        ASSERT_EQ(S_OK, XmlDeserializeObject(XmlOf(subtype, L"Value").c_str(), L"GPSubtypeTable",
                                             IGPStandaloneTableCollection::iid, fromXml.put_void()));
        for (IGPStandaloneTableCollection* copy : {fromStream.get(), fromXml.get()}) {
            EXPECT_EQ(ListTexts(subtype), ListTexts(copy));
            EXPECT_TRUE(Equal(copy, subtype));
            // The table's own text stands beside its list and must survive even when there is no
            // list.
            EXPECT_EQ(GeoPackagePath(), TextOf(copy));
        }
    }
    EXPECT_EQ((std::vector<std::wstring>{CsvPath(), GeoPackagePath(), CsvPath()}), ListTexts(three.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"(no list)"}), ListTexts(none.get()));
    // The count of a subtype table without a list is 0: the bytes after the
    // version are four zero bytes.
    const auto bytes = SavedBytes(none.get());
    // The leading 1, 0 is the version, low byte first, so the count takes up offsets 2 to 5. The
    // false counts below are written at those same offsets.
    EXPECT_EQ((teststreams::Bytes{1, 0, 0, 0, 0, 0}), teststreams::Bytes(bytes.begin(), bytes.begin() + 6));
    EXPECT_FALSE(Equal(three.get(), none.get()));
    // A count that cannot be, negative or far beyond the stream, fails the
    // load and leaves the list as it was.
    const auto stored = SavedBytes(three.get());
    // Read as a signed 32-bit number, the first claim is -1 and the second is 2147483647.
    for (const std::uint32_t claim : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
        auto claimed = stored;
        // Writes the claim low byte first. For 0x7FFFFFFF, offsets 2, 3 and 4 get FF and offset 5
        // gets 7F.
        for (std::size_t k = 0; k < 4; ++k)
            claimed[2 + k] = static_cast<unsigned char>(claim >> (8 * k));
        // The load goes into the table that already holds three views, not into a new one, so that
        // the next line can show that the failure changed nothing: saving it again must give the
        // same bytes.
        EXPECT_EQ(E_FAIL, LoadFrom(three.get(), claimed)) << claim;
        EXPECT_EQ(stored, SavedBytes(three.get())) << claim;
    }
}

TEST_F(SubtypeTableTest, ChildrenDescribeTheListAndAnEmptyListWritesNoTables)
{
    auto subtype = SubtypeOf({CsvPath()});
    Variant described;
    // The keyword is given in lower case here and with a capital further down, so the list has to
    // be found under the lower-case spelling too.
    ASSERT_EQ(S_OK, QueryAs<IGPDescribe>(subtype.get())->Describe(BString(L"children").get(), described.put()));
    ComPtr<IArray> list;
    EXPECT_EQ(S_OK, subtype->get_Tables(list.put()));
    // The object pointer is one member of a union and may be read only after the type tag has been
    // checked, so a wrong tag ends the test.
    ASSERT_EQ(VT_UNKNOWN, described.vt());
    EXPECT_TRUE(IsSameObject(described.get().punkVal, list.get()));
    // The search text has no closing bracket, so it also matches when the element carries
    // attributes.
    EXPECT_NE(std::wstring::npos, XmlOf(subtype.get(), L"Value").find(L"<Tables"));

    // Emptying keeps the list object, now without items.
    EXPECT_EQ(S_OK, QueryAs<IGPValue>(subtype.get())->Empty());
    ComPtr<IArray> kept;
    EXPECT_EQ(S_OK, subtype->get_Tables(kept.put()));
    // The list fetched before the emptying is still held, so the comparison shows that the same
    // object stays in place. Other holders of the list therefore see it emptied as well.
    EXPECT_TRUE(IsSameObject(kept.get(), list.get()));
    EXPECT_EQ(std::wstring::npos, XmlOf(subtype.get(), L"Value").find(L"<Tables"));

    // Without a list, "Children" is the view's own description.
    auto none = SubtypeOf({});
    EXPECT_EQ(S_FALSE, QueryAs<IGPDescribe>(none.get())->Describe(BString(L"Children").get(), described.put()));
}

// A list item that cannot be copied.
class Uncopyable final : public platform::PlatformObject<IGPTableView2> {
public:
    // The class names IGPTableView2 as its one interface and has no IClone, so a copy has no way
    // to duplicate it. The two methods are there just to satisfy the interface: the ID reads as 0
    // and a new one is accepted and dropped.
    HRESULT get_RepID(LONG* id) override
    {
        *id = 0;
        return S_OK;
    }
    HRESULT put_RepID(LONG) override { return S_OK; }
};

TEST_F(SubtypeTableTest, CopiesLeaveOutItemsThatCannotBeCopied)
{
    auto subtype = SubtypeOf({CsvPath(), GeoPackagePath()});
    ComPtr<IArray> list;
    EXPECT_EQ(S_OK, subtype->get_Tables(list.put()));
    // attach takes over the reference the new object starts with. Adding another one would leave
    // the object alive after the test.
    auto uncopyable = ComPtr<IGPTableView2>::attach(new Uncopyable());
    // The item goes between the two real views, so the copy has to pass over it and carry on.
    // Stopping there would lose the GeoPackage view. The insertion goes through the fetched list,
    // which is the one the table uses when it is copied.
    EXPECT_EQ(S_OK, list->Insert(1, uncopyable.get()));
    auto copy = Create<IClone>(CLSID_GPSubtypeTable);
    // A left out item does not make the copy fail, so the caller gets S_OK and a shorter list.
    ASSERT_EQ(S_OK, copy->Assign(QueryAs<IClone>(subtype.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{CsvPath(), GeoPackagePath()}),
              ListTexts(QueryAs<IGPStandaloneTableCollection>(copy.get()).get()));
    // A plain view has no list to copy from.
    EXPECT_EQ(E_INVALIDARG, copy->Assign(QueryAs<IClone>(ViewOf(CsvPath()).get()).get()));
    // A null list is refused rather than taken as a wish to remove the list.
    EXPECT_EQ(E_POINTER, subtype->putref_Tables(nullptr));
}

} // namespace
