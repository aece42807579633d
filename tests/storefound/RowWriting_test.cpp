// Rows written and deleted through their table, and GeoPackage rows made
// with a given object id.
#include "StorefoundFixture.h"

#include "com/errors.h"
#include "storefound/EditProbes.h"
#include "storefound/RowWriting.h"
#include "storefound/StorefoundTypes.h"

#include <gtest/gtest.h>

namespace {

using namespace storefound_test;

// Gives each test a "notes" table in a workspace of the chosen factory, and a way to set a row's
// label and store it.
class RowWritingTest : public StorefoundTest {
protected:
    // The workspace pointer is released on return, so the table has to stay usable while the
    // caller holds only the table.
    ComPtr<ITable> MakeTable(REFCLSID factory, const std::wstring& name)
    {
        const ComPtr<IWorkspace> workspace = Make(factory, name);
        const auto tables = QueryAs<IFeatureWorkspace>(workspace.get());
        ComPtr<ITable> table;
        EXPECT_EQ(S_OK, tables->CreateTable(BString(L"notes").get(),
                                            MakeFields({{L"OBJECTID", kavoFieldTypeOID},
                                                        {L"label", kavoFieldTypeString, 20}})
                                                .get(),
                                            table.put()));
        return table;
    }
    // The table and the column are found from the row itself, so the caller passes no table.
    // put_Value changes only the row in memory; WriteRow is what stores it, and its result is
    // returned so that a test can expect a refusal.
    static HRESULT StoreLabel(IRow* row, const wchar_t* label)
    {
        LONG index = -1;
        ComPtr<ITable> table;
        row->get_Table(table.put());
        table->FindField(BString(L"label").get(), &index);
        RETURN_IF_FAILED(row->put_Value(index, Variant::FromString(label).get()));
        return QueryAs<ITableWrite>(table.get())->WriteRow(row);
    }
};

TEST_F(RowWritingTest, AGeoPackageRowTakesTheObjectIdItIsGiven)
{
    const ComPtr<ITable> table = MakeTable(CLSID_SqlWorkspaceFactory, L"given");
    ASSERT_TRUE(table);
    const auto flag = QueryAs<IDatasetModeFlag>(table.get());
    ASSERT_TRUE(flag);
    // Starts false, so the check below passes only if get_Flag writes the value.
    VARIANT_BOOL given = VARIANT_FALSE;
    EXPECT_EQ(S_OK, flag->get_Flag(&given));
    EXPECT_EQ(VARIANT_TRUE, given);

    const auto ids = QueryAs<ITableObjectIDRows>(table.get());
    ComPtr<IRow> row;
    // An object id of 0 is refused as soon as the row is asked for, before anything is written.
    EXPECT_EQ(E_INVALIDARG, ids->CreateRowWithObjectID(0, row.put()));
    ASSERT_EQ(S_OK, ids->CreateRowWithObjectID(7, row.put()));
    ASSERT_EQ(S_OK, StoreLabel(row.get(), L"seven"));
    LONG oid = 0;
    row->get_OID(&oid);
    EXPECT_EQ(7, oid);
    // A taken id is refused, and the row there stays.
    ComPtr<IRow> again;
    // Making a second row with id 7 succeeds, because a new row is not in the table until it is
    // written. The clash shows only at WriteRow, inside StoreLabel.
    ASSERT_EQ(S_OK, ids->CreateRowWithObjectID(7, again.put()));
    EXPECT_EQ(STOREFOUND_E_ALREADY_EXISTS, StoreLabel(again.get(), L"other"));
    ComPtr<IRow> read;
    // Reads the row afresh from the table, so the check sees what is stored and not the values
    // held by either row object. Index 1 is the label, after OBJECTID at 0.
    ASSERT_EQ(S_OK, table->GetRow(7, read.put()));
    Variant label;
    read->get_Value(1, label.put());
    EXPECT_EQ(std::wstring(BstrView(label.get().bstrVal)), L"seven");
}

TEST_F(RowWritingTest, RowsAreDeletedThroughTheirTableOrThemselves)
{
    const ComPtr<ITable> table = MakeTable(CLSID_SqlWorkspaceFactory, L"deleted");
    const auto writer = QueryAs<ITableWrite>(table.get());
    ComPtr<IRow> first, second;
    ASSERT_EQ(S_OK, table->CreateRow(first.put()));
    ASSERT_EQ(S_OK, StoreLabel(first.get(), L"a"));
    ASSERT_EQ(S_OK, table->CreateRow(second.put()));
    EXPECT_EQ(E_UNEXPECTED, QueryAs<IRowDelete>(second.get())->Delete()); // never stored
    // The refused delete leaves the row usable: it can still be stored, and is then deleted below.
    ASSERT_EQ(S_OK, StoreLabel(second.get(), L"b"));

    // The two rows go by different routes, one through the table and one through the row's own
    // Delete. A count of 0 shows that both reached the table.
    EXPECT_EQ(S_OK, writer->DeleteRow(first.get()));
    EXPECT_EQ(S_OK, QueryAs<IRowDelete>(second.get())->Delete());
    LONG count = -1;
    EXPECT_EQ(S_OK, table->RowCount(nullptr, &count));
    EXPECT_EQ(0, count);

    // Another table's row is not taken; a table of a folder gives no ids.
    const ComPtr<ITable> other = MakeTable(CLSID_ShapefileWorkspaceFactory, L"folder");
    ASSERT_TRUE(other);
    EXPECT_FALSE(QueryAs<ITableObjectIDRows>(other.get()));
    EXPECT_FALSE(QueryAs<IDatasetModeFlag>(other.get()));
    ComPtr<IRow> foreign;
    // This row comes from a table made with the same field list, so its refusal rests on which
    // table it belongs to and not on its columns.
    ASSERT_EQ(S_OK, other->CreateRow(foreign.put()));
    EXPECT_EQ(E_INVALIDARG, writer->WriteRow(foreign.get()));
    EXPECT_EQ(E_INVALIDARG, writer->DeleteRow(foreign.get()));
}

} // namespace
