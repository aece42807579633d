#include "server/CoclassTable.h"

#include "FrameTestClasses.h"
#include "server/Module.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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

    const CoclassRow& plain = table.Rows()[0];
    EXPECT_EQ(plain.clsid, &CLSID_TestWidget);
    EXPECT_STREQ(plain.name, L"TestWidget");
    EXPECT_EQ(plain.categories[0], &CATID_TestCategoryA);
    EXPECT_EQ(plain.categories[1], &CATID_TestCategoryB);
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

// The library's own table, whatever rows it holds so far.
TEST(CoclassTableTest, LibraryRowsFollowTheTableRules)
{
    const CoclassTable& table = kavo::LibraryClassTable();
    std::set<std::wstring> names;
    std::set<std::string> ids;
    std::vector<std::wstring> singletons;
    for (const CoclassRow& row : table.Classes()) {
        ASSERT_NE(row.clsid, nullptr);
        ASSERT_NE(row.name, nullptr);
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate name";
        EXPECT_TRUE(ids.insert(std::string(reinterpret_cast<const char*>(row.clsid), sizeof(CLSID))).second)
            << "duplicate class identifier";
        EXPECT_EQ(row.threadingModel, kavo::kThreadingApartment);
        EXPECT_EQ(row.categoryEntry, 0u);
        EXPECT_EQ(row.extendedErrors, nullptr);
        if (row.singleton)
            singletons.push_back(row.name);

        // The row's factory builds an object that names the row's class.
        ComPtr<IUnknown> object;
        ASSERT_EQ(row.factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK) << row.name;
        ComPtr<IClassID> classId = object.query<IClassID>();
        ASSERT_TRUE(classId) << row.name;
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(classId->GetCLSID(&clsid), S_OK);
        EXPECT_EQ(clsid, *row.clsid) << row.name;
    }
    EXPECT_LE(table.Count(), 286u);
    EXPECT_EQ(table.Rows()[table.Count()].clsid, nullptr);

    // Singletons, in this order, among whichever exist so far.
    const std::wstring order[] = {L"GPDataTypeFactory", L"GPUtilities", L"DEUtilities", L"GPStaticLibsWrapper",
                                  L"GPKnowledgeGraphUtilities"};
    std::size_t next = 0;
    for (const std::wstring& name : singletons) {
        while (next < std::size(order) && order[next] != name)
            ++next;
        EXPECT_LT(next, std::size(order)) << "unexpected or misplaced singleton row";
    }
    kavo::LibraryClassTableLookup().CanUnloadNow();
}

} // namespace
