/*
 * These tests build small class tables and check how ClassTableLookup finds class rows, hands out
 * factories and answers the unload query. Each test gets its own table and lookup; the lookup
 * builds its index on first use, by EnsureBuilt or by a GetClassObject call, and then scans small
 * tables and hashes larger ones. Expected rows are compared by address, so a match means the very
 * row in the table. The module lock count is shared by the whole process, so objects left alive by
 * one test would change the unload answers of later ones.
 */
#include "server/ClassTableLookup.h"

#include "FrameTestClasses.h"
#include "com/heap.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

using namespace frametest;
using kavo::ClassTableLookup;
using kavo::CoclassDescription;
using kavo::CoclassRow;
using kavo::CoclassTable;
using kavo::ModuleLockCount;

namespace {

// A test class table over the given identifiers with its index.
struct TestTable {
    // The rows are made from the member ids, because the parameter has already been moved from by
    // then.
    explicit TestTable(std::vector<CLSID> classIds) : ids(std::move(classIds)), descriptions(WidgetRows(ids)) {}
    TestTable(std::vector<CLSID> classIds, std::vector<CoclassDescription> rows)
        : ids(std::move(classIds)), descriptions(std::move(rows))
    {
    }

    const CoclassRow& Row(std::size_t i) const { return table.Rows()[i]; }

    std::vector<CLSID> ids;
    std::vector<CoclassDescription> descriptions;
    // Members are initialised in declaration order: the table needs finished descriptions and the
    // lookup needs the table's rows, so these four must keep their order.
    CoclassTable table{descriptions};
    ClassTableLookup lookup{table.Rows()};
};

// Identifier i starts with 0x1000 + i * 0x10001, whose low bits equal i: i = 5 gives 0x51005,
// bucket 5 of 16. With the row counts used here every identifier gets a start bucket of its own,
// so no test built on these depends on collisions.
std::vector<CLSID> SequentialIds(std::size_t count)
{
    std::vector<CLSID> ids;
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(TestClassId(0x1000u + static_cast<std::uint32_t>(i) * 0x10001u, static_cast<std::uint32_t>(i)));
    return ids;
}

TEST(ClassTableLookupTest, BucketCountIsTheSmallestPowerOfTwoNotBelowTwiceTheRows)
{
    // The pairs sit on both sides of each step: 8 rows double to exactly 16, while 9 double to 18
    // and need 32. One row still gets 16, the lower limit.
    const std::pair<std::size_t, ULONGLONG> cases[] = {
        {1, 16}, {6, 16}, {8, 16}, {9, 32}, {16, 32}, {17, 64}, {286, 1024}, {512, 1024}, {513, 2048},
    };
    for (auto [rows, buckets] : cases)
        EXPECT_EQ(ClassTableLookup::BucketCountFor(rows), buckets) << rows << " rows";
}

TEST(ClassTableLookupTest, SmallTablesAreScanned)
{
    // Five rows is the largest table that is still scanned; the next test starts at six, the
    // smallest that is hashed.
    for (std::size_t count : {1u, 3u, 5u}) {
        TestTable t(SequentialIds(count));
        EXPECT_FALSE(t.lookup.IsBuilt());
        ASSERT_EQ(t.lookup.EnsureBuilt(), S_OK);
        EXPECT_TRUE(t.lookup.IsBuilt());
        EXPECT_FALSE(t.lookup.UsesHash()) << count;
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(t.lookup.Find(t.ids[i]), &t.Row(i));
        EXPECT_EQ(t.lookup.Find(CLSID_TestSingleton), nullptr);
    }
}

TEST(ClassTableLookupTest, LargerTablesAreHashed)
{
    struct Case {
        std::size_t rows;
        ULONGLONG buckets;
        ULONGLONG threshold;
    };
    // The threshold is half the buckets: 8 of 16 and 512 of 1024.
    for (const Case& c : {Case{6, 16, 8}, Case{286, 1024, 512}}) {
        TestTable t(SequentialIds(c.rows));
        ASSERT_EQ(t.lookup.EnsureBuilt(), S_OK);
        EXPECT_TRUE(t.lookup.UsesHash());
        EXPECT_EQ(t.lookup.BucketCount(), c.buckets);
        EXPECT_EQ(t.lookup.Threshold(), c.threshold);
        EXPECT_EQ(t.lookup.EntryCount(), c.rows);
        for (std::size_t i = 0; i < c.rows; ++i)
            EXPECT_EQ(t.lookup.Find(t.ids[i]), &t.Row(i));
        EXPECT_EQ(t.lookup.Find(CLSID_TestSingleton), nullptr);
        EXPECT_EQ(t.lookup.Find(GUID_NULL), nullptr);
    }
}

// Identifiers whose first 32 bits agree modulo 16 fill the buckets from
// their start bucket on and wrap from the last bucket to bucket 0; an
// identifier with equal first 32 bits is told apart by its other half.
TEST(ClassTableLookupTest, CollidingIdentifiersWrapAround)
{
    // Six rows are just enough for hashing and give 16 buckets, so the last hex digit of the first
    // half picks the start bucket. Rows go in by table order, and changing that order would move
    // them.
    TestTable t({
        TestClassId(0x0000000F),       // bucket 15
        TestClassId(0xABCD001F),       // 15 taken: wraps to 0
        TestClassId(0x0000000F, 1),    // same first half as the first: bucket 1
        TestClassId(0x00000000),       // 0 and 1 taken: bucket 2
        TestClassId(0x00000007),       // bucket 7
        TestClassId(0x00000017),       // 7 taken: bucket 8
    });
    ASSERT_EQ(t.lookup.EnsureBuilt(), S_OK);
    ASSERT_EQ(t.lookup.BucketCount(), 16u);
    const std::pair<ULONGLONG, std::size_t> placed[] = {{15, 0}, {0, 1}, {1, 2}, {2, 3}, {7, 4}, {8, 5}};
    for (auto [bucket, row] : placed)
        EXPECT_EQ(t.lookup.Bucket(bucket), &t.Row(row)) << "bucket " << bucket;
    for (std::size_t i = 0; i < t.ids.size(); ++i)
        EXPECT_EQ(t.lookup.Find(t.ids[i]), &t.Row(i));
    // An unknown identifier probes its cluster and stops at the first empty
    // bucket, after wrapping.
    EXPECT_EQ(t.lookup.Find(TestClassId(0x0000000F, 2)), nullptr);
    // Bucket 3 is empty, so this search ends at its first probe, while the one above goes through
    // 15, 0, 1 and 2 before it stops at 3.
    EXPECT_EQ(t.lookup.Find(TestClassId(0x00000003)), nullptr);
}

TEST(ClassTableLookupTest, CategoryRowsAreNeverFound)
{
    // Three rows take the scan and seven the hash, so both paths must skip the category row yet
    // still reach row 2 behind it.
    for (std::size_t count : {3u, 7u}) {
        std::vector<CLSID> ids = SequentialIds(count);
        std::vector<CoclassDescription> rows = WidgetRows(ids);
        rows[1].categoryEntry = 1;
        TestTable t(ids, rows);
        ASSERT_EQ(t.lookup.EnsureBuilt(), S_OK);
        EXPECT_EQ(t.lookup.Find(ids[1]), nullptr);
        EXPECT_EQ(t.lookup.Find(ids[2]), &t.Row(2));
        if (t.lookup.UsesHash()) {
            EXPECT_EQ(t.lookup.EntryCount(), count - 1);
        }
    }
}

TEST(ClassTableLookupTest, SingletonRowsAreListedInTableOrder)
{
    std::vector<CLSID> ids = SequentialIds(8);
    std::vector<CoclassDescription> rows = WidgetRows(ids);
    for (std::size_t i : {1u, 4u, 7u})
        rows[i] = kavo::SingletonRow<TestWidget>(ids[i], L"TestSingleton");
    TestTable t(ids, rows);
    ASSERT_EQ(t.lookup.EnsureBuilt(), S_OK);
    ASSERT_EQ(t.lookup.Singletons().size(), 3u);
    EXPECT_EQ(t.lookup.Singletons()[0], &t.Row(1));
    EXPECT_EQ(t.lookup.Singletons()[1], &t.Row(4));
    EXPECT_EQ(t.lookup.Singletons()[2], &t.Row(7));
}

TEST(ClassTableLookupTest, GetClassObjectHandsOutTheRowsFactory)
{
    TestTable t(SequentialIds(7));
    ComPtr<IClassFactory> factory;
    // No EnsureBuilt comes first: this call has to build the index itself.
    ASSERT_EQ(t.lookup.GetClassObject(t.ids[3], IClassFactory::iid, factory.put_void()), S_OK);
    EXPECT_EQ(factory.get(), t.Row(3).factory);
    EXPECT_EQ(RefCountOf(factory.get()), 2u); // the row's and ours

    ComPtr<ITestWidget> widget;
    EXPECT_EQ(factory->CreateInstance(nullptr, ITestWidget::iid, widget.put_void()), S_OK);

    // A non-null start value shows whether the call wrote to out. A known class with an
    // unsupported interface clears it, while an unknown class leaves it untouched.
    void* out = &out;
    EXPECT_EQ(t.lookup.GetClassObject(t.ids[3], ITestWidget::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(t.lookup.GetClassObject(CLSID_TestSingleton, IClassFactory::iid, &out),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, &out);
}

TEST(ClassTableLookupTest, ConcurrentFirstCallsBuildOnce)
{
    for (int round = 0; round < 20; ++round) {
        TestTable t(SequentialIds(40));
        constexpr int kThreads = 8;
        // The barrier lets all eight threads make their first call at nearly the same moment. The
        // race depends on timing, hence the twenty rounds with a fresh table each.
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        std::vector<HRESULT> results(kThreads, E_FAIL);
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                ComPtr<IClassFactory> factory;
                // Each thread writes only its own element, and the vector is read after the joins,
                // so results needs no lock.
                results[i] = t.lookup.GetClassObject(t.ids[i], IClassFactory::iid, factory.put_void());
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (HRESULT hr : results)
            EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(t.lookup.BuildCount(), 1);
    }
}

TEST(ClassTableLookupTest, BuildThatRunsOutOfMemoryIsRetriedLater)
{
    for (std::size_t count : {3u, 7u}) {
        std::vector<CLSID> ids = SequentialIds(count);
        std::vector<CoclassDescription> rows = WidgetRows(ids);
        rows[0] = kavo::SingletonRow<TestWidget>(ids[0], L"TestSingleton");
        TestTable t(ids, rows);
        for (int successes : {0, 1}) {
            HeapFailAllocationsAfterForTests(successes);
            void* out = &out;
            // Both calls run while allocations fail, and the hook is reset before anything is
            // checked. Without an index the unload query has to answer S_FALSE.
            const HRESULT got = t.lookup.GetClassObject(ids[0], IClassFactory::iid, &out);
            const HRESULT unload = t.lookup.CanUnloadNow();
            HeapFailAllocationsAfterForTests(-1);
            if (t.lookup.IsBuilt()) {
                // This table needs fewer heap blocks than were refused.
                EXPECT_EQ(got, S_OK);
                static_cast<IUnknown*>(out)->Release();
                break;
            }
            EXPECT_EQ(got, E_OUTOFMEMORY);
            EXPECT_EQ(out, &out);
            EXPECT_EQ(unload, S_FALSE);
            EXPECT_EQ(t.lookup.BuildCount(), 0);
        }
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(t.lookup.GetClassObject(ids[0], IClassFactory::iid, factory.put_void()), S_OK);
        EXPECT_EQ(t.lookup.BuildCount(), 1);
        // One entry, not two: a failed attempt leaves no singleton behind for the retry to list
        // again.
        EXPECT_EQ(t.lookup.Singletons().size(), 1u);
    }
}

// The unload query over a table with a plain class and two singletons.
constexpr CLSID kSecondSingleton = MakeGuid("{00000077-5A5A-4B4B-8011-000000000000}");

class CanUnloadNowTest : public ::testing::Test {
protected:
    CanUnloadNowTest()
        : t({CLSID_TestWidget, CLSID_TestSingleton, kSecondSingleton},
            {kavo::ClassRow<TestWidget>(CLSID_TestWidget, L"TestWidget"),
             kavo::SingletonRow<TestWidget>(CLSID_TestSingleton, L"TestSingleton"),
             kavo::SingletonRow<TestWidget>(kSecondSingleton, L"TestSingleton2")})
    {
    }
    // A failed ASSERT in SetUp keeps the test body from running on a count that is already off.
    void SetUp() override { ASSERT_EQ(ModuleLockCount::Value(), 0) << "objects leaked by an earlier test"; }

    // ASSERT macros need a void function, so this uses EXPECT and tests the factory before calling
    // it. The factory reference ends on return, leaving the caller only the widget.
    ComPtr<ITestWidget> Create(const CLSID& clsid)
    {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(t.lookup.GetClassObject(clsid, IClassFactory::iid, factory.put_void()), S_OK);
        ComPtr<ITestWidget> widget;
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(nullptr, ITestWidget::iid, widget.put_void()), S_OK);
        }
        return widget;
    }

    TestTable t;
};

TEST_F(CanUnloadNowTest, LiveObjectsAndServerLocksKeepTheModule)
{
    EXPECT_EQ(t.lookup.CanUnloadNow(), S_OK);
    ComPtr<ITestWidget> widget = Create(CLSID_TestWidget);
    EXPECT_EQ(t.lookup.CanUnloadNow(), S_FALSE);
    widget = nullptr;
    EXPECT_EQ(t.lookup.CanUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(t.lookup.GetClassObject(CLSID_TestWidget, IClassFactory::iid, factory.put_void()), S_OK);
    factory->LockServer(TRUE);
    EXPECT_EQ(t.lookup.CanUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    // The factory pointer is still held here, so a reference to a factory alone does not keep the
    // module loaded; the server lock did.
    EXPECT_EQ(t.lookup.CanUnloadNow(), S_OK);
}

TEST_F(CanUnloadNowTest, ReleasesTheCallingThreadsIdleSingletonsOnly)
{
    ComPtr<ITestWidget> held = Create(CLSID_TestSingleton);
    EXPECT_EQ(t.lookup.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(ModuleLockCount::Value(), 1); // still held by us

    held = nullptr; // idle now: one call releases it
    EXPECT_EQ(t.lookup.CanUnloadNow(), S_OK);
    EXPECT_EQ(ModuleLockCount::Value(), 0);

    WorkerThread worker;
    // The returned pointer is dropped at once, which leaves the singleton idle on the worker
    // thread. Only a query made on that same thread releases it, so the second Run must use the
    // same worker.
    worker.Run([&] { Create(CLSID_TestSingleton); }); // idle, but the worker's
    EXPECT_EQ(t.lookup.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(ModuleLockCount::Value(), 1);
    HRESULT workerAnswer = E_FAIL;
    worker.Run([&] { workerAnswer = t.lookup.CanUnloadNow(); });
    EXPECT_EQ(workerAnswer, S_OK);
    EXPECT_EQ(t.lookup.CanUnloadNow(), S_OK);
}

} // namespace
