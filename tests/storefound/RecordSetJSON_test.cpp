// The record-set JSON form read back into record sets: what the writer
// writes reads back to the same text, and text not of the form is refused.
#include "StorefoundFixture.h"

#include "storefound/IRecordSet.h"
#include "storefound/RecordSetJSON.h"

#include <limits>
#include <string>

using namespace storefound_test;

namespace {

// Returns a copy of the text, because the BString that holds it is freed on return. The check is
// an EXPECT since a gtest ASSERT can only be used in a function returning void.
std::wstring Written(IRecordSetJSONConverter* converter, IRecordSet* records)
{
    BString text;
    EXPECT_EQ(S_OK, converter->WriteRecordSet(records, nullptr, VARIANT_FALSE, text.put()));
    return std::wstring(text.view());
}

TEST(RecordSetJSON, WrittenRecordsReadBackToTheSameText)
{
    auto converter = Create<IRecordSetJSONConverter>(CLSID_RecordSetJSONConverter);
    // "Big" is 2^53 + 1, which a double cannot hold: a reader going through doubles would give
    // 9007199254740992. The second record leaves out several fields and has a member that no field
    // names; both are accepted.
    const BString json(
        LR"({"fields":[{"name":"OBJECTID","type":"OID"},{"name":"Name","type":"String","alias":"Road name","length":30},)"
        LR"({"name":"Lanes","type":"SmallInteger"},{"name":"Length","type":"Double"},{"name":"Big","type":"BigInteger"},)"
        LR"({"name":"Shape","type":"Geometry"}],)"
        LR"("records":[{"OBJECTID":7,"Name":"Main","Lanes":2,"Length":1.5,"Big":9007199254740993,"Shape":null},)"
        LR"({"Name":null,"Lanes":4,"Unknown":"x"}]})");
    ComPtr<IRecordSet> records;
    ASSERT_EQ(S_OK, converter->ReadRecordSet(json.get(), records.put()));
    LONG rows = 0;
    EXPECT_EQ(S_OK, records->get_RowCount(&rows));
    EXPECT_EQ(2, rows);
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, records->get_Fields(fields.put()));
    LONG count = 0;
    fields->get_FieldCount(&count);
    EXPECT_EQ(5, count); // the shape column is left out

    // The first written text, not the input, is the reference for the round trip. The input holds
    // a shape column and an unknown member that the record set does not keep, so it could not
    // match.
    const std::wstring first = Written(converter.get(), records.get());
    EXPECT_NE(std::wstring::npos, first.find(LR"("alias":"Road name")"));
    EXPECT_NE(std::wstring::npos, first.find(LR"("Big":9007199254740993)"));
    ComPtr<IRecordSet> again;
    ASSERT_EQ(S_OK, converter->ReadRecordSet(BString(first).get(), again.put()));
    EXPECT_EQ(first, Written(converter.get(), again.get()));
}

// Numbers JSON cannot hold are written null, and a text field without a
// length (as text tables have them) is read back as written.
TEST(RecordSetJSON, EveryWrittenRecordSetReadsBack)
{
    auto converter = Create<IRecordSetJSONConverter>(CLSID_RecordSetJSONConverter);
    // The builder and the record set are one object: the table is created through this interface,
    // and the same object is queried for IRecordSet when it is written.
    auto builder = Create<IRecordSetBuilder>(CLSID_RecordSet);
    ComPtr<ITable> table;
    ASSERT_EQ(S_OK, builder->CreateTable(MakeFields({{L"name", 4, 0}, {L"amount", 3}, {L"share", 2}}).get(), table.put()));
    const double nan = std::numeric_limits<double>::quiet_NaN(), infinity = std::numeric_limits<double>::infinity();
    // The cast to float keeps NaN and both infinities, so each of the three rows has a number JSON
    // cannot hold in both columns.
    for (const double number : {nan, infinity, -infinity})
        StoreRow(table.get(), {{1, Variant::FromString(L"a")}, {2, Variant::FromR8(number)},
                               {3, Variant::FromR4(static_cast<float>(number))}});
    const std::wstring written = Written(converter.get(), builder.query<IRecordSet>().get());
    EXPECT_NE(std::wstring::npos, written.find(LR"("length":0)")) << written;
    EXPECT_NE(std::wstring::npos, written.find(LR"("amount":null,"share":null)")) << written;
    ComPtr<IRecordSet> again;
    // The written text has a length of 0 and nulls in number fields, so the reader has to accept
    // both; a length of -1 is refused in the next test.
    ASSERT_EQ(S_OK, converter->ReadRecordSet(BString(written).get(), again.put())) << written;
    EXPECT_EQ(written, Written(converter.get(), again.get()));
}

TEST(RecordSetJSON, TextNotOfTheFormIsRefused)
{
    auto converter = Create<IRecordSetJSONConverter>(CLSID_RecordSetJSONConverter);
    // Each text breaks the form at one place: the outer value, the field list, a field's type,
    // name or length, or the records. 4294967296 is 2^32, one more than 32 bits can hold, so an
    // Integer field refuses it instead of cutting it down to 0.
    const wchar_t* refused[] = {
        L"",
        L"[]",
        L"{\"records\":[]}",
        L"{\"fields\":{}}",
        L"{\"fields\":[{\"name\":\"A\",\"type\":\"Nothing\"}]}",
        L"{\"fields\":[{\"type\":\"String\"}]}",
        L"{\"fields\":[{\"name\":\"A\",\"type\":\"String\",\"length\":-1}]}",
        L"{\"fields\":[{\"name\":\"A\",\"type\":\"Integer\"}],\"records\":[{\"A\":\"text\"}]}",
        L"{\"fields\":[{\"name\":\"A\",\"type\":\"Integer\"}],\"records\":[{\"A\":4294967296}]}",
        L"{\"fields\":[{\"name\":\"A\",\"type\":\"Integer\"}],\"records\":[1]}",
        L"{\"fields\":[],\"records\":{}}",
    };
    for (const wchar_t* text : refused) {
        ComPtr<IRecordSet> records;
        EXPECT_EQ(E_INVALIDARG, converter->ReadRecordSet(BString(text).get(), records.put())) << text;
        // A refusal hands out no record set, even when the fields were good and only a later
        // record was wrong.
        EXPECT_FALSE(records);
    }
}

} // namespace
