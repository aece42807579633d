// The tables behind values as the utilities object opens them from their
// catalog paths, and the standalone tables and map members of the project
// that is not open.
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ITable.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"
#include "tables/GPTableView.h"
#include "veltraxis/IGPUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Gives each test a small CSV table of two rows and a data element that points to it. Tests may
// change the element's catalog path, since SetUp makes a new one each time.
class TableSourcesTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() / ("table-sources-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        // The file name holds a comma and a blank, so the path has to be taken as one whole and
        // not split there.
        std::ofstream(folder_ / "stops, north.csv") << "name,km\na,1.5\nb,2\n";
        // The companion file declares km as Real, so that "km > 1.8" compares numbers.
        std::ofstream(folder_ / "stops, north.csvt") << "String,Real\n";
        ASSERT_EQ(S_OK, CreateTableElement((folder_ / "stops, north.csv").wstring().c_str(), element_.put()));
    }
    void TearDown() override
    {
        // The element is released before the folder it points into is removed.
        element_.reset();
        std::error_code error;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not end the test run.
        std::filesystem::remove_all(folder_, error);
    }

    // Starts at -1, which is no possible count, so a call that writes nothing is not taken for an
    // empty table.
    static LONG RowsOf(ITable* table, IQueryFilter* filter)
    {
        LONG rows = -1;
        EXPECT_EQ(S_OK, table->RowCount(filter, &rows));
        return rows;
    }

    std::filesystem::path folder_;
    ComPtr<IDataElement> element_;
};

// Of the km values 1.5 and 2, the clause "km > 1.8" lets one row through.
TEST_F(TableSourcesTest, ATableViewsTableOpensWithAFilterOfItsWhereClause)
{
    auto view = New<kavo::GPTableView, IGPTableView>();
    ASSERT_EQ(S_OK, view->putref_DETable(QueryAs<IDETable>(element_.get()).get()));
    ASSERT_EQ(S_OK, view->put_WhereClause(BString(L"km > 1.8").get()));
    ComPtr<ITable> table;
    ComPtr<IQueryFilter> filter;
    ASSERT_EQ(S_OK, Object()->GetQueryFilterOfLayerEx(view.get(), table.put(), filter.put()));
    ASSERT_TRUE(table && filter);
    BString where;
    EXPECT_EQ(S_OK, filter->get_WhereClause(where.put()));
    EXPECT_EQ(L"km > 1.8", where.view());
    EXPECT_EQ(2, RowsOf(table.get(), nullptr));
    EXPECT_EQ(1, RowsOf(table.get(), filter.get()));
    // Counted again without the filter: the clause belongs to the filter object and must not stick
    // to the table.
    EXPECT_EQ(2, RowsOf(table.get(), nullptr));
    EXPECT_FALSE(QueryAs<IFeatureClass>(table.get()));

    // A data element's own table; the filter is optional.
    table.reset();
    ASSERT_EQ(S_OK, Object()->GetQueryFilterOfLayerEx(element_.get(), table.put(), nullptr));
    EXPECT_EQ(2, RowsOf(table.get(), nullptr));
}

// Values without a table and texts that are no table path give E_INVALIDARG, while a well-formed
// path to a missing file may fail with any status.
TEST_F(TableSourcesTest, OtherValuesAndPathsThatOpenNothingFail)
{
    ComPtr<ITable> table;
    ComPtr<IQueryFilter> filter;
    // A view without a table, a plain object, a path that opens no table.
    auto empty = New<kavo::GPTableView, IGPTableView>();
    EXPECT_EQ(E_INVALIDARG, Object()->GetQueryFilterOfLayerEx(empty.get(), table.put(), filter.put()));
    EXPECT_EQ(E_INVALIDARG, Object()->GetQueryFilterOfLayerEx(nullptr, table.put(), filter.put()));
    ASSERT_EQ(S_OK, element_->put_CatalogPath(BString((folder_ / "gone.csv").wstring()).get()));
    EXPECT_TRUE(FAILED(Object()->GetQueryFilterOfLayerEx(element_.get(), table.put(), filter.put())));
    ASSERT_EQ(S_OK, element_->put_CatalogPath(BString(L"no table here").get()));
    EXPECT_EQ(E_INVALIDARG, Object()->GetQueryFilterOfLayerEx(element_.get(), table.put(), filter.put()));
    // Checked after all the failing calls, so none of them may have left an object behind.
    EXPECT_FALSE(table);
    EXPECT_FALSE(filter);
    EXPECT_EQ(E_POINTER, Object()->GetQueryFilterOfLayerEx(element_.get(), nullptr, filter.put()));
}

// A null or blank name is S_FALSE. A real name is S_OK with no member, so callers must test the
// pointer as well.
TEST_F(TableSourcesTest, WithoutAProjectThereAreNoStandaloneTablesOrMapMembers)
{
    ComPtr<IDataset> member;
    EXPECT_EQ(S_FALSE, Object()->AddStandaloneTable(nullptr, member.put()));
    EXPECT_EQ(S_FALSE, Object()->AddStandaloneTable(BString(L"  ").get(), member.put()));
    EXPECT_EQ(S_OK, Object()->AddStandaloneTable(BString(L"stops").get(), member.put()));
    EXPECT_FALSE(member);
    EXPECT_EQ(S_OK, Object()->GetMapMemberFromPath(BString(L"stops").get(), member.put()));
    EXPECT_FALSE(member);
    EXPECT_EQ(E_POINTER, Object()->AddStandaloneTable(BString(L"stops").get(), nullptr));
    EXPECT_EQ(E_POINTER, Object()->GetMapMemberFromPath(BString(L"stops").get(), nullptr));
}

} // namespace
