/*
 * Checks how a CoclassTable turns an array of class descriptions into rows that each carry a class
 * factory. Descriptions come from ClassRow or SingletonRow, a table is built over them, and the
 * rows are read back through Rows, Count or Classes. The rows hold raw pointers, so a test that
 * looks at a factory after the table is gone must take a reference of its own. A row of null
 * pointers follows the last class, and Count leaves it out.
 */
#include "server/CoclassTable.h"

#include "FrameTestClasses.h"

#include <gtest/gtest.h>

using namespace frametest;
using kavo::CoclassDescription;
using kavo::CoclassRow;
using kavo::CoclassTable;

namespace {

TEST(CoclassTableTest, RowsCarryTheirDescriptionAndAFactoryEach)
{
    const CoclassDescription rows[] = {
        kavo::ClassRow<TestWidget>(CLSID_TestWidget, L"TestWidget", CATID_TestCategoryA, CATID_TestCategoryB),
        kavo::SingletonRow<TestWidget>(CLSID_TestSingleton, L"TestSingleton"),
    };
    CoclassTable table(rows);
    ASSERT_EQ(table.Count(), 2u);

    // Addresses are compared here: the row points at the caller's identifier objects and not at
    // equal copies.
    const CoclassRow& plain = table.Rows()[0];
    EXPECT_EQ(plain.clsid, &CLSID_TestWidget);
    EXPECT_STREQ(plain.name, L"TestWidget");
    EXPECT_EQ(plain.categories[0], &CATID_TestCategoryA);
    EXPECT_EQ(plain.categories[1], &CATID_TestCategoryB);
    // Two categories were given, so the slots from 2 up to kMaxRowCategories must be null.
    for (int i = 2; i < kavo::kMaxRowCategories; ++i)
        EXPECT_EQ(plain.categories[i], nullptr);
    EXPECT_EQ(plain.singleton, 0u);
    EXPECT_EQ(plain.threadingModel, kavo::kThreadingApartment);
    EXPECT_EQ(plain.extendedErrors, nullptr);
    EXPECT_EQ(plain.categoryEntry, 0u);
    ASSERT_NE(plain.factory, nullptr);
    EXPECT_FALSE(QueryAs<ISingleton>(plain.factory));

    const CoclassRow& singleton = table.Rows()[1];
    EXPECT_NE(singleton.singleton, 0u);
    EXPECT_EQ(singleton.categories[0], nullptr);
    EXPECT_TRUE(QueryAs<ISingleton>(singleton.factory));

    // Row 2 lies one past the count of 2, yet it may be read because the end row stands there.
    const CoclassRow& end = table.Rows()[2];
    EXPECT_EQ(end.clsid, nullptr);
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.factory, nullptr);
}

TEST(CoclassTableTest, TeardownReleasesEachFactoryOnce)
{
    const CoclassDescription rows[] = {
        kavo::ClassRow<TestWidget>(CLSID_TestWidget, L"TestWidget"),
        kavo::SingletonRow<TestWidget>(CLSID_TestSingleton, L"TestSingleton"),
    };
    // Declared outside the block so that these references outlive the table. Inside it each count
    // is 2, one for the table and one for kept; a single release by the table leaves 1.
    ComPtr<IClassFactory> kept[2];
    {
        CoclassTable table(rows);
        for (int i = 0; i < 2; ++i) {
            kept[i] = ComPtr<IClassFactory>(table.Rows()[i].factory);
            EXPECT_EQ(RefCountOf(kept[i].get()), 2u);
        }
    }
    for (const ComPtr<IClassFactory>& factory : kept)
        EXPECT_EQ(RefCountOf(factory.get()), 1u);
}

TEST(CoclassTableTest, EmptyTableIsJustTheEndRow)
{
    CoclassTable table(std::span<const CoclassDescription>{});
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Rows()[0].clsid, nullptr);
}

// A row made from a class's maker reads the class's identity: its
// identifier and registered name; the class's objects answer the class-name
// text of the same identity.
TEST(CoclassTableTest, MakerRowsReadTheClassIdentity)
{
    const CoclassDescription rows[] = {
        kavo::ClassRow(kavo::PlainClass<NamedWidget>(), CATID_TestCategoryA),
        kavo::ClassRow(kavo::SingletonClass<NamedWidget>()),
    };
    CoclassTable table(rows);
    ASSERT_EQ(table.Count(), 2u);
    // Classes must stop before the end row, whose null clsid would fail the first check.
    for (const CoclassRow& row : table.Classes()) {
        EXPECT_EQ(row.clsid, &CLSID_NamedWidget);
        EXPECT_STREQ(row.name, L"NamedWidget");
        EXPECT_EQ(row.threadingModel, kavo::kThreadingApartment);
    }
    EXPECT_EQ(table.Rows()[0].categories[0], &CATID_TestCategoryA);
    EXPECT_EQ(table.Rows()[0].categories[1], nullptr);
    EXPECT_EQ(table.Rows()[0].singleton, 0u);
    EXPECT_FALSE(QueryAs<ISingleton>(table.Rows()[0].factory));
    EXPECT_EQ(table.Rows()[1].categories[0], nullptr);
    EXPECT_NE(table.Rows()[1].singleton, 0u);
    EXPECT_TRUE(QueryAs<ISingleton>(table.Rows()[1].factory));

    ComPtr<IUnknown> object;
    // The object's class-name text, "Named widget", differs from the registered name in the row,
    // "NamedWidget", though both belong to one class identity.
    ASSERT_EQ(table.Rows()[0].factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
    EXPECT_STREQ(static_cast<IKAVOInternalUnknown*>(object.get())->GetClassNameW(), L"Named widget");
}

} // namespace
