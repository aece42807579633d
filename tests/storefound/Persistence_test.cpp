// Fields, query filters, names and record sets in their stream and XML
// forms, copied and compared.
#include "StorefoundFixture.h"

#include "elemfound/XmlSerialize.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "storefound/IFIDSet.h"
#include "storefound/IQueryFilter.h"
#include "storefound/IRecordSet.h"
#include "storefound/StorefoundTypes.h"
#include "support/GdalLayers.h"

#include <cstring>

using namespace storefound_test;

namespace {

// The object after a trip through the stream form (LoadObject accepting
// its class only) and one through the XML form.
template <class I>
ComPtr<I> ThroughStream(IUnknown* object, REFCLSID clsid)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream(stream.put()), S_OK);
    EXPECT_EQ(SaveObject(stream.get(), object), S_OK);
    LARGE_INTEGER start{};
    // Writing left the position at the end, so loading from there would find no object.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<I> loaded;
    EXPECT_EQ(LoadObject(stream.get(), {clsid}, loaded), S_OK);
    // Null after a failed load. The expectations here do not stop the calling test, so callers
    // assert the pointer before they use it.
    return loaded;
}

// Writes the object as an element Item, checks that the text names the type, for example
// typens:Fields, and reads it back under that same type name. The result is null when reading
// failed.
template <class I>
ComPtr<I> ThroughXml(IUnknown* object, const wchar_t* typeName)
{
    BString xml;
    EXPECT_EQ(XmlSerializeObject(object, L"Item", xml.put()), S_OK);
    EXPECT_NE(std::wstring(xml.c_str()).find(std::wstring(L"typens:") + typeName), std::wstring::npos);
    ComPtr<I> read;
    EXPECT_EQ(XmlDeserializeObject(xml.c_str(), typeName, I::iid, read.put_void()), S_OK);
    return read;
}

// The first object does the comparing, so Equal(a, b) and Equal(b, a) can take different paths,
// and several tests try both. A comparison that returns an error fails the test and also counts as
// unequal.
bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal), S_OK);
    return equal == VARIANT_TRUE;
}

// Sets properties such as alias, default value, precision and scale to values of their own, so
// that a copy or a stored form which drops one no longer compares equal to the source.
ComPtr<IFields> RichFields()
{
    ComPtr<IFields> fields = MakeFields({{L"OBJECTID", 6}, {L"name", 4, 50}, {L"amount", 3}, {L"when", 5}});
    ComPtr<IField> name;
    fields->get_Field(1, name.put());
    ComPtr<IFieldEdit> edit = name.query<IFieldEdit>();
    edit->put_AliasName(BString(L"Der Name").get());
    edit->put_IsNullable(VARIANT_FALSE);
    edit->put_Required(VARIANT_TRUE);
    edit->put_DefaultValue(Variant::FromString(L"unbenannt").get());
    ComPtr<IField> amount;
    fields->get_Field(2, amount.put());
    amount.query<IFieldEdit>()->put_Precision(12);
    amount.query<IFieldEdit>()->put_Scale(3);
    return fields;
}

TEST(FieldsTest, FieldsCloneCompareAndPersistWithEveryProperty)
{
    ComPtr<IFields> fields = RichFields();
    ComPtr<IClone> copy;
    ASSERT_EQ(fields.query<IClone>()->Clone(copy.put()), S_OK);
    EXPECT_TRUE(Equal(fields.get(), copy.get()));
    ComPtr<IFields> copied = copy.query<IFields>();
    ComPtr<IField> first, copiedFirst;
    fields->get_Field(1, first.put());
    copied->get_Field(1, copiedFirst.put());
    // The copy must have field objects of its own. If it shared them, the change of length below
    // would alter both sides and they would still compare equal.
    EXPECT_NE(first.get(), copiedFirst.get());

    for (const ComPtr<IFields>& back :
         {ThroughStream<IFields>(fields.get(), CLSID_Fields), ThroughXml<IFields>(fields.get(), L"Fields")}) {
        ASSERT_TRUE(back);
        EXPECT_TRUE(Equal(fields.get(), back.get()));
    }
    // One property apart makes them unequal.
    copiedFirst.query<IFieldEdit>()->put_Length(51);
    // The copied field now has length 51 against 50 in the source; nothing else differs.
    EXPECT_FALSE(Equal(fields.get(), copied.get()));
    // The setters turn down an unknown type and a negative length at once, so a field cannot get
    // into a state that its stored forms would refuse.
    EXPECT_EQ(copiedFirst.query<IFieldEdit>()->put_Type(17), E_INVALIDARG);
    EXPECT_EQ(copiedFirst.query<IFieldEdit>()->put_Length(-1), E_INVALIDARG);
}

// A shape field's geometry definition travels with copies and both forms;
// a field without one keeps the first version's stream form.
TEST(FieldsTest, ShapeFieldsKeepTheirGeometryDefinition)
{
    ComPtr<ISpatialReferenceFactory> references;
    ASSERT_EQ(OxCreateInstance(CLSID_SpatialReferenceFactory, references), S_OK);
    ComPtr<ISpatialReference> wgs84;
    ASSERT_EQ(references->CreateFromCode(4326, wgs84.put()), S_OK);
    ComPtr<IGeometryDefEdit> definition;
    ASSERT_EQ(OxCreateInstance(CLSID_GeometryDef, definition), S_OK);
    definition->put_GeometryType(4);
    definition->put_HasZ(VARIANT_TRUE);
    definition->putref_SpatialReference(wgs84.get());
    ComPtr<IFieldEdit> shape;
    ASSERT_EQ(OxCreateInstance(CLSID_Field, shape), S_OK);
    shape->put_Name(BString(L"Shape").get());
    shape->put_Type(7);
    ASSERT_EQ(shape->putref_GeometryDef(definition.query<IGeometryDef>().get()), S_OK);

    ComPtr<IClone> copy;
    ASSERT_EQ(shape.query<IClone>()->Clone(copy.put()), S_OK);
    for (const ComPtr<IField>& back : {copy.query<IField>(), ThroughStream<IField>(shape.get(), CLSID_Field),
                                       ThroughXml<IField>(shape.get(), L"Field")}) {
        ASSERT_TRUE(back);
        EXPECT_TRUE(Equal(shape.get(), back.get()));
        // Tried both ways round, because a comparison that looks only at the definition of the
        // first object could miss one that just the second has.
        EXPECT_TRUE(Equal(back.get(), shape.get()));
        ComPtr<IGeometryDef> read;
        ASSERT_EQ(back->get_GeometryDef(read.put()), S_OK);
        ASSERT_TRUE(read);
        LONG type = 0;
        // These start with the opposite of what is expected, so a getter that succeeds without
        // writing its result is caught.
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_TRUE;
        read->get_GeometryType(&type);
        read->get_HasZ(&hasZ);
        read->get_HasM(&hasM);
        EXPECT_EQ(type, 4);
        EXPECT_TRUE(hasZ);
        EXPECT_FALSE(hasM);
        ComPtr<ISpatialReference> reference;
        ASSERT_EQ(read->get_SpatialReference(reference.put()), S_OK);
        ASSERT_TRUE(reference);
        BString name;
        reference->get_Name(name.put());
        EXPECT_NE(std::wstring(name.view()).find(L"WGS"), std::wstring::npos);
    }
    // Another kind of shapes tells them apart; taking the definition away
    // brings back the first version's form.
    definition->put_GeometryType(1);
    ComPtr<IFieldEdit> other;
    ASSERT_EQ(OxCreateInstance(CLSID_Field, other), S_OK);
    // Makes the other field equal to the first, so that the geometry definition set next is the
    // only difference between them.
    ASSERT_EQ(other.query<IClone>()->Assign(shape.query<IClone>().get()), S_OK);
    other->putref_GeometryDef(definition.query<IGeometryDef>().get());
    // The first field was given this same definition object, whose type has since gone from 4 to
    // 1. The two can differ only if the field kept its own copy of the definition as it was.
    EXPECT_FALSE(Equal(shape.get(), other.get()));
    other->putref_GeometryDef(nullptr);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateMemoryStream(stream.put()), S_OK);
    ASSERT_EQ(other.query<IPersistStream>()->Save(stream.get(), FALSE), S_OK);
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    SHORT version = 0;
    // The version is the first value of the stream, so two bytes are enough to tell which form was
    // written.
    ASSERT_EQ(OxStreamRead(stream.get(), version), S_OK);
    EXPECT_EQ(version, 1);
}

TEST(FieldsTest, StoredFormsWithImpossibleValuesAreRefused)
{
    // The type 99 and the length -4 are values of the sort that the setters refuse. The readers
    // must refuse them as well, or a stored text could bring in a field that no caller could
    // build.
    const wchar_t* xml[] = {
        L"<Item xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:typens='urn:t' xsi:type='typens:Field'>"
        L"<Name>a</Name><Type>99</Type></Item>",
        L"<Item xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:typens='urn:t' xsi:type='typens:Field'>"
        L"<Name>a</Name><Length>-4</Length></Item>",
        L"<Item xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:typens='urn:t' "
        L"xsi:type='typens:QueryFilter'><WhereClause>a = 1)</WhereClause></Item>",
    };
    for (const wchar_t* text : xml) {
        // Asking for IUnknown rules out that the call fails just because the object lacks the
        // wanted interface.
        ComPtr<IUnknown> read;
        EXPECT_TRUE(FAILED(XmlDeserializeObject(text, L"Field", IUnknown::iid, read.put_void())));
    }
}

TEST(QueryFilterTest, ClauseAndSubFieldsCloneAndPersist)
{
    ComPtr<IQueryFilter> filter = Create<IQueryFilter>(CLSID_QueryFilter);
    BString subFields;
    filter->get_SubFields(subFields.put());
    EXPECT_EQ(subFields.view(), L"*");
    // The semicolon stands inside a quoted literal and the parentheses are balanced, so the clause
    // has to be accepted. It must come back character for character, including the greater-than
    // sign, which XML may write as an entity.
    ASSERT_EQ(filter->put_WhereClause(BString(L"name = 'a;b' AND (n > 2)").get()), S_OK);
    // A new filter selects "*". The first added name replaces the star and later ones follow after
    // a comma, which gives "name,n" and not "*,name,n".
    ASSERT_EQ(filter->AddField(BString(L"name").get()), S_OK);
    ASSERT_EQ(filter->AddField(BString(L"n").get()), S_OK);
    filter->get_SubFields(subFields.put());
    EXPECT_EQ(subFields.view(), L"name,n");
    for (const ComPtr<IQueryFilter>& back : {ThroughStream<IQueryFilter>(filter.get(), CLSID_QueryFilter),
                                             ThroughXml<IQueryFilter>(filter.get(), L"QueryFilter")}) {
        ASSERT_TRUE(back);
        EXPECT_TRUE(Equal(filter.get(), back.get()));
        BString where;
        back->get_WhereClause(where.put());
        EXPECT_EQ(where.view(), L"name = 'a;b' AND (n > 2)");
    }
}

// The identifiers a filter keeps to: the set's at the time it is given,
// kept by a copy, lifted by a null set.
TEST(QueryFilterTest, IdentifierRestrictionIsCopiedAndLifted)
{
    ComPtr<IQueryFilter> filter = Create<IQueryFilter>(CLSID_QueryFilter);
    auto restricted = QueryAs<IFIDQueryFilter>(filter.get());
    ASSERT_TRUE(restricted);
    ComPtr<IFIDSet> ids = Create<IFIDSet>(CLSID_FIDSet);
    ids->Add(7);
    ids->Add(2);
    ASSERT_EQ(S_OK, restricted->putref_FIDSet(ids.get()));
    // Added after the filter was given the set. The filter and its copy must still report the two
    // identifiers 7 and 2.
    ids->Add(9);
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(filter.get())->Clone(copy.put()));
    for (IUnknown* holder : {static_cast<IUnknown*>(filter.get()), static_cast<IUnknown*>(copy.get())}) {
        ComPtr<IFIDSet> kept;
        ASSERT_EQ(S_OK, QueryAs<IFIDQueryFilter>(holder)->get_FIDSet(kept.put()));
        LONGLONG count = 0;
        kept->get_Count(&count);
        EXPECT_EQ(2, count);
    }
    ASSERT_EQ(S_OK, restricted->putref_FIDSet(nullptr));
    ComPtr<IFIDSet> none;
    // Success with a null set means that there is no restriction, so callers must look at the
    // status or the pointer before they count.
    EXPECT_EQ(S_FALSE, restricted->get_FIDSet(none.put()));
    EXPECT_EQ(nullptr, none.get());
}

} // namespace

namespace {

// Widens byte by byte, which is right for ASCII only. It serves for the layer names in this file,
// which are plain letters.
std::wstring Wide(const char* ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

// Gives its tests a small record set that has text beyond ASCII, binary data and missing values,
// since those are easily lost in a stored form.
class RecordSetTest : public StorefoundTest {
protected:
    // A record set built over a new in-memory table with three rows.
    ComPtr<IRecordSet> Built()
    {
        ComPtr<IRecordSetBuilder> builder = Create<IRecordSetBuilder>(CLSID_RecordSet);
        ComPtr<ITable> table;
        EXPECT_EQ(builder->CreateTable(MakeFields({{L"name", 4, 20}, {L"n", 1}, {L"raw", 8}}).get(), table.put()), S_OK);
        // Creation failed and has been reported already; an empty pointer goes back, so callers
        // check the result before they use it.
        if (!table)
            return {};
        ComPtr<IStream> bytes;
        // A zero byte and a byte above 127, which a form that treated the value as text would cut
        // off or change.
        const char blob[] = {'\x00', '\x01', '\xFF'};
        CreateMemoryStreamOnBytes(blob, 3, bytes.put());
        Variant raw;
        raw.get().vt = VT_UNKNOWN;
        // The variant takes over the stream's one reference. With a plain copy of the pointer,
        // both owners would release it.
        raw.get().punkVal = bytes.detach();
        StoreRow(table.get(), {{1, Variant::FromString(L"Ann")}, {2, Variant::FromI4(1)}, {3, raw}});
        // This row leaves out the binary value, and the next one the name too, so the stored forms
        // have to carry nulls in more than one place.
        StoreRow(table.get(), {{1, Variant::FromString(L"Zoë")}, {2, Variant::FromI4(2)}});
        StoreRow(table.get(), {{2, Variant::FromI4(3)}});
        return builder.query<IRecordSet>();
    }
};

// Collects the identifiers from the start. The position of the walk is kept in the set itself, so
// Reset has to come first, and a walk that was under way elsewhere is lost. The end sets the
// identifier to -1, but negative identifiers can be stored, so the loop goes by the status and not
// by the value.
std::vector<LONG> IdsOf(IFIDSet* set)
{
    std::vector<LONG> ids;
    EXPECT_EQ(S_OK, set->Reset());
    LONG id = 0;
    while (set->Next(&id) == S_OK)
        ids.push_back(id);
    EXPECT_EQ(-1, id);
    return ids;
}

// Identifiers once each, walked in rising order; the set persists, copies
// and compares by its identifiers, and a removal while walking goes on
// with the next one.
TEST(FIDSetTest, IdentifiersAreKeptOnceInOrderThroughEveryForm)
{
    ComPtr<IFIDSet> set;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, set));
    // Five calls with 7 given twice, which leaves the four identifiers -3, 0, 7 and 12.
    for (LONG id : {7, -3, 12, 7, 0})
        set->Add(id);
    // Adding what is there already, or removing what is not, changes nothing and says so with
    // S_FALSE; neither is an error.
    EXPECT_EQ(S_FALSE, set->Add(12));
    LONGLONG count = 0;
    EXPECT_EQ(S_OK, set->get_Count(&count));
    EXPECT_EQ(4, count);
    EXPECT_EQ((std::vector<LONG>{-3, 0, 7, 12}), IdsOf(set.get()));

    LONG first = 0;
    ASSERT_EQ(S_OK, set->Reset());
    ASSERT_EQ(S_OK, set->Next(&first));
    // The walk has given -3 and would give 0 next. With 0 removed it has to go on with 7, neither
    // returning the removed identifier nor skipping one.
    EXPECT_EQ(S_OK, set->Remove(0));
    EXPECT_EQ(S_FALSE, set->Remove(0));
    LONG next = 0;
    EXPECT_EQ(S_OK, set->Next(&next));
    EXPECT_EQ(7, next);

    for (auto copy : {ThroughStream<IFIDSet>(set.get(), CLSID_FIDSet), ThroughXml<IFIDSet>(set.get(), L"FIDSet")}) {
        ASSERT_TRUE(copy);
        EXPECT_EQ((std::vector<LONG>{-3, 7, 12}), IdsOf(copy.get()));
        EXPECT_TRUE(Equal(copy.get(), set.get()));
        EXPECT_TRUE(Equal(set.get(), copy.get()));
    }
    // Into a set that holds other identifiers: they are replaced.
    ComPtr<IFIDSet> used;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, used));
    used->Add(99);
    ASSERT_EQ(S_OK, QueryAs<IClone>(used.get())->Assign(QueryAs<IClone>(set.get()).get()));
    EXPECT_TRUE(Equal(used.get(), set.get()));
    used->Add(100);
    EXPECT_FALSE(Equal(used.get(), set.get()));
    // One set now holds everything in the other and 100 besides. A comparison that merely looked
    // for its own identifiers in the other set would still pass in this direction.
    EXPECT_FALSE(Equal(set.get(), used.get()));
}

TEST(FIDSetTest, StoredFormsThatNoSetWritesAreRefused)
{
    // Builds the stored form by hand: the two bytes 1 and 0, then the count and the identifiers as
    // words of four bytes. So {2, 5, 3} announces two identifiers, 5 and 3, which are in falling
    // order. The words are copied in the machine's own byte order.
    auto streamOf = [](std::vector<LONG> words) {
        std::vector<BYTE> bytes = {1, 0};
        for (LONG word : words) {
            BYTE raw[4];
            std::memcpy(raw, &word, 4);
            bytes.insert(bytes.end(), raw, raw + 4);
        }
        return bytes;
    };
    // A negative count, identifiers out of order or twice, a count the
    // stream does not hold.
    for (const auto& words : {std::vector<LONG>{-1}, std::vector<LONG>{2, 5, 3}, std::vector<LONG>{2, 4, 4},
                              std::vector<LONG>{0x7fffffff, 1}}) {
        auto bytes = streamOf(words);
        ComPtr<IStream> stream;
        ASSERT_EQ(S_OK, CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()));
        ComPtr<IFIDSet> set;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, set));
        EXPECT_EQ(E_FAIL, QueryAs<IPersistStream>(set.get())->Load(stream.get()));
    }
    // A letter, a comma in place of a space, a number beyond 32 bits and a doubled sign. None of
    // these may be read in part, as 1 or 4 for instance.
    for (const wchar_t* text : {L"1 x", L"1,2", L"99999999999", L"--4"}) {
        ComPtr<IFIDSet> set;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, set));
        const std::wstring xml = std::wstring(L"<Item><FIDs>") + text + L"</FIDs></Item>";
        EXPECT_EQ(E_FAIL, XmlDeserializeInto(xml.c_str(), set.get())) << text;
    }
}

TEST_F(RecordSetTest, TheSnapshotPersistsAndCopiesWithItsRows)
{
    ComPtr<IRecordSet> records = Built();
    ASSERT_TRUE(records);
    LONG count = 0;
    ASSERT_EQ(records->get_RowCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    for (const ComPtr<IRecordSet>& back : {ThroughStream<IRecordSet>(records.get(), CLSID_RecordSet),
                                           ThroughXml<IRecordSet>(records.get(), L"RecordSet")}) {
        ASSERT_TRUE(back);
        EXPECT_TRUE(Equal(records.get(), back.get()));
        back->get_RowCount(&count);
        EXPECT_EQ(count, 3);
        // Its table is made in the thread's in-memory workspace on demand.
        ComPtr<ITable> table;
        // Rows are compared by position from here on: the table has a field of its own at index 0,
        // so name is at 1, n at 2 and raw at 3.
        ASSERT_EQ(back->get_Table(table.put()), S_OK);
        const auto rows = ReadAll(table.get());
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_TRUE(rows[1][1] == Variant::FromString(L"Zoë"));
        // The third row was stored without a name. It must come back as null and not as an empty
        // text.
        EXPECT_EQ(rows[2][1].vt(), VT_NULL);
        EXPECT_EQ(rows[0][3].vt(), VT_UNKNOWN);
        ComPtr<ITable> same;
        back->get_Table(same.put());
        // Asking again must give the table that was made by the first call. A second table would
        // not show changes made through the first.
        EXPECT_EQ(same.get(), table.get());
    }
    ComPtr<IClone> copy;
    ASSERT_EQ(records.query<IClone>()->Clone(copy.put()), S_OK);
    EXPECT_TRUE(Equal(records.get(), copy.get()));
}

TEST_F(RecordSetTest, ItsTableGoesToTheTargetWorkspaceAndItsRowsCopyIntoAnother)
{
    // Taken through the stream so that the record set has its rows but no table yet; the target
    // set below then decides where the table is made.
    ComPtr<IRecordSet> records = ThroughStream<IRecordSet>(Built().get(), CLSID_RecordSet);
    ASSERT_TRUE(records);
    ComPtr<IWorkspace> gdb = Make(CLSID_FileGDBWorkspaceFactory, L"target");
    ComPtr<IRecordSetStorage> storage = records.query<IRecordSetStorage>();
    ComPtr<IUnknown> options;
    ASSERT_EQ(storage->get_StorageOptions(options.put()), S_OK);
    EXPECT_TRUE(options.query<IRecordSetStorageOptions>());
    // Has to come before get_Table, as that call makes the table and later calls return the same
    // one.
    ASSERT_EQ(storage->SetTarget(gdb.get(), BString(L"kept").get()), S_OK);
    ComPtr<ITable> table;
    ASSERT_EQ(records->get_Table(table.put()), S_OK);
    ComPtr<IWorkspace> where;
    table.query<IDataset>()->get_Workspace(where.put());
    BString path;
    where->get_PathName(path.put());
    // The workspace was made under the name target, and the factory added the extension.
    EXPECT_EQ(path.view(), Path(L"target.gdb"));
    EXPECT_EQ(ReadAll(table.get()).size(), 3u);

    ComPtr<IWorkspace> gpkg = Make(CLSID_SqlWorkspaceFactory, L"copy");
    ComPtr<ITable> copied;
    // Copies into a table of its own in a second workspace, of another kind than the target, under
    // a name given just for this copy.
    ASSERT_EQ(records.query<IRecordSetCopy>()->CopyToWorkspace(gpkg.get(), BString(L"copied").get(), copied.put()),
              S_OK);
    const auto rows = ReadAll(copied.get());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0][1] == Variant::FromString(L"Ann"));
    // A second copy under the same name is refused, so existing rows are neither replaced nor
    // added to.
    EXPECT_EQ(records.query<IRecordSetCopy>()->CopyToWorkspace(gpkg.get(), BString(L"copied").get(), copied.put()),
              STOREFOUND_E_ALREADY_EXISTS);
}

TEST_F(RecordSetTest, ASourceTableGivesTheRowsItsFilterSelects)
{
    ComPtr<IRecordSet> built = Built();
    ComPtr<ITable> table;
    built->get_Table(table.put());
    ComPtr<IQueryFilter> filter = Create<IQueryFilter>(CLSID_QueryFilter);
    filter->put_WhereClause(BString(L"n >= 2").get());
    ComPtr<IRecordSetBuilder> builder = Create<IRecordSetBuilder>(CLSID_RecordSet);
    // The rows have n = 1, 2 and 3, and the filter leaves those with 2 and 3, hence the count of
    // 2.
    ASSERT_EQ(builder->SetSourceTable(table.get(), filter.get()), S_OK);
    LONG count = 0;
    builder.query<IRecordSet>()->get_RowCount(&count);
    EXPECT_EQ(count, 2);
}

// The record set read back from its stream and XML forms, each into a new
// record set and into one that holds other rows.
std::vector<ComPtr<IRecordSet>> ReadBack(IRecordSet* records, ComPtr<IRecordSet> usedForStream,
                                         ComPtr<IRecordSet> usedForXml)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream(stream.put()), S_OK);
    EXPECT_EQ(QueryAs<IPersistStream>(records)->Save(stream.get(), FALSE), S_OK);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    // Loads into a record set that has rows already. They must be replaced, since the caller
    // compares the result with the source.
    EXPECT_EQ(usedForStream.query<IPersistStream>()->Load(stream.get()), S_OK);
    BString xml;
    EXPECT_EQ(XmlSerializeObject(records, L"Item", xml.put()), S_OK);
    EXPECT_EQ(XmlDeserializeInto(xml.c_str(), usedForXml.get()), S_OK);
    // The two new record sets come first, followed by the very objects that were passed in, now
    // holding what was read.
    return {ThroughStream<IRecordSet>(records, CLSID_RecordSet), ThroughXml<IRecordSet>(records, L"RecordSet"),
            usedForStream, usedForXml};
}

// A feature class of each shape kind with two rows, in each workspace kind
// that holds feature classes. A copy of its records holds no table and
// makes one when asked, in the in-memory workspace or in a workspace of
// the source's kind; that table is a feature class again. The shapes stay
// in the stored forms with the rows.
TEST_F(RecordSetTest, FeatureClassRecordsReadBackWithTheirShapeField)
{
    struct Source {
        const char* driver;
        const CLSID* factory;
        const wchar_t* workspace; // written by GDAL
        const wchar_t* target;    // made by the factory, a folder made here
    };
    const Source sources[] = {
        {"ESRI Shapefile", &CLSID_ShapefileWorkspaceFactory, L"shapes", L"copies"},
        {"GPKG", &CLSID_SqlWorkspaceFactory, L"data.gpkg", L"target"},
        {"OpenFileGDB", &CLSID_FileGDBWorkspaceFactory, L"data.gdb", L"target"},
    };
    const std::vector<kavo::testing::LayerSpec> layers = {
        {"wells", wkbPoint, {{"label", OFTString}}, {"POINT (1 2)", "POINT (3 4)"}},
        {"roads", wkbLineString, {{"label", OFTString}}, {"LINESTRING (0 0,1 1)", "LINESTRING (1 1,2 0)"}},
        {"zones", wkbPolygon, {{"label", OFTString}}, {"POLYGON ((0 0,1 0,1 1,0 0))", "POLYGON ((2 2,3 2,3 3,2 2))"}},
    };
    // The shapefile workspaces are opened, not made, so their folders have to exist beforehand.
    for (const char* folder : {"shapes", "copies"})
        std::filesystem::create_directories(folder_ / folder);
    for (const Source& source : sources) {
        // A shapefile holds one layer, so the layers go into the folder one file at a time. The
        // other two kinds take all three layers in a single dataset.
        const bool folder = *source.factory == CLSID_ShapefileWorkspaceFactory;
        if (folder)
            for (const auto& layer : layers)
                kavo::testing::WriteLayers(source.driver, Utf8Path(std::string("shapes/") + layer.name + ".shp"), {layer});
        else
            kavo::testing::WriteLayers(source.driver, (folder_ / source.workspace).string(), layers);
        ComPtr<IWorkspace> workspace = Open(*source.factory, Path(source.workspace));
        ComPtr<IWorkspace> target = folder ? Open(*source.factory, Path(source.target)) : Make(*source.factory, source.target);
        ASSERT_TRUE(workspace && target) << source.driver;
        for (const auto& layer : layers) {
            const std::wstring name = Wide(layer.name);
            // The first pass sets no target and so uses the in-memory workspace; the second has
            // the table made in the target, which is of the same kind as the source.
            for (IWorkspace* home : {static_cast<IWorkspace*>(nullptr), target.get()}) {
                const std::string what = std::string(source.driver) + " " + layer.name + (home ? " targeted" : "");
                ComPtr<IFeatureClass> featureClass;
                ASSERT_EQ(workspace.query<IFeatureWorkspace>()->OpenFeatureClass(BString(name).get(), featureClass.put()),
                          S_OK)
                    << what;
                // The name of the shape field depends on the storage kind, so the class is asked
                // for it and the name is looked up again in every record set that was read back.
                BString shapeName;
                featureClass->get_ShapeFieldName(shapeName.put());
                ComPtr<IRecordSetBuilder> builder = Create<IRecordSetBuilder>(CLSID_RecordSet);
                ASSERT_EQ(builder->SetSourceTable(featureClass.query<ITable>().get(), nullptr), S_OK) << what;
                ComPtr<IClone> copy;
                // The source table belongs to the builder. Its copy has the rows without a table,
                // which is what makes get_Table below create one.
                ASSERT_EQ(builder.query<IClone>()->Clone(copy.put()), S_OK) << what;
                ComPtr<IRecordSet> records = copy.query<IRecordSet>();
                if (home) {
                    ASSERT_EQ(records.query<IRecordSetStorage>()->SetTarget(home, BString(name).get()), S_OK) << what;
                }
                // The table is made before the record set is stored, so the forms are written by a
                // record set that has a table in either workspace.
                ComPtr<ITable> made;
                ASSERT_EQ(records->get_Table(made.put()), S_OK) << what;

                // The two used record sets start with three rows in other fields, name, n and raw,
                // so leftovers would show in the field lookup, the row count or the comparison.
                for (const ComPtr<IRecordSet>& back : ReadBack(records.get(), Built(), Built())) {
                    ASSERT_TRUE(back) << what;
                    EXPECT_TRUE(Equal(records.get(), back.get())) << what;
                    ComPtr<IFields> fields;
                    back->get_Fields(fields.put());
                    LONG shapeAt = -1;
                    fields->FindField(shapeName.get(), &shapeAt);
                    EXPECT_GE(shapeAt, 0) << what;
                    ComPtr<ITable> table;
                    ASSERT_EQ(back->get_Table(table.put()), S_OK) << what;
                    LONG labelAt = -1;
                    table->FindField(BString(L"label").get(), &labelAt);
                    const auto rows = ReadAll(table.get());
                    ASSERT_EQ(rows.size(), 2u) << what;
                    ASSERT_GE(labelAt, 0) << what;
                    // The label of a row is expected to be the layer's own name, so rows that came
                    // from another layer would be noticed.
                    EXPECT_TRUE(rows[1][static_cast<std::size_t>(labelAt)] == Variant::FromString(name)) << what;
                }
            }
        }
    }
}

TEST(RecordSetFormTest, StoredRowsThatDoNotFitTheirFieldsAreRefused)
{
    // Two rows declared, one value given; a text where a number belongs.
    const wchar_t* head =
        L"<Item xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xs='http://www.w3.org/2001/XMLSchema' "
        L"xmlns:typens='urn:t' xsi:type='typens:RecordSet'><Fields xsi:type='typens:Fields'><Field "
        L"xsi:type='typens:Field'><Name>n</Name><Type>1</Type></Field></Fields>";
    // With one field, two rows need two values and just one follows; the text "one" is no number;
    // and a row count cannot be negative.
    for (const std::wstring tail : {L"<RowCount>2</RowCount><Value xsi:type='xs:int'>1</Value></Item>",
                                    L"<RowCount>1</RowCount><Value xsi:type='xs:string'>one</Value></Item>",
                                    L"<RowCount>-1</RowCount></Item>"}) {
        ComPtr<IUnknown> read;
        EXPECT_TRUE(FAILED(XmlDeserializeObject((head + tail).c_str(), L"RecordSet", IUnknown::iid, read.put_void())));
    }
    ComPtr<IUnknown> read;
    // The counterpart to the refused text: "12" is declared as a string too, but it can be read as
    // a number and so fits the field. What counts is the value, not its declared type.
    EXPECT_EQ(XmlDeserializeObject((std::wstring(head) + L"<RowCount>1</RowCount><Value xsi:type='xs:string'>12</Value></Item>").c_str(),
                                   L"RecordSet", IUnknown::iid, read.put_void()),
              S_OK);
}

} // namespace
