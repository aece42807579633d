/*
 * Exercises thread identifiers, the interlocked calls and OxCriticalSection, first on one thread
 * for their return values and then on several for their exactness. The threaded tests join their
 * workers before checking results, so the final reads need no lock.
 */
#include "com/sync.h"
#include "oxbase/OxCriticalSection.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(Sync, ThreadIdentifiersAreNonzeroStableAndDistinct)
{
    const DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    std::vector<DWORD> ids(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the vector keeps its size, so no lock is needed.
    // The identifiers must differ even if one thread ends before the next begins.
    for (std::size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&ids, i] { ids[i] = GetCurrentThreadId(); });
    for (std::thread& t : threads)
        t.join();
    std::set<DWORD> distinct(ids.begin(), ids.end());
    distinct.insert(mine);
    EXPECT_EQ(distinct.size(), ids.size() + 1);
    EXPECT_EQ(distinct.count(0), 0u);
}

TEST(Sync, TestsCanChooseAThreadsIdentifier)
{
    DWORD seen = 0;
    std::thread([&] {
        SetCurrentThreadIdForTests(0x1234);
        seen = GetCurrentThreadId();
        // Zero withdraws the chosen identifier; the thread then reports a nonzero one of its own
        // again.
        SetCurrentThreadIdForTests(0);
        EXPECT_NE(GetCurrentThreadId(), 0x1234u);
        EXPECT_NE(GetCurrentThreadId(), 0u);
    }).join();
    EXPECT_EQ(seen, 0x1234u);
}

TEST(Sync, InterlockedCallsReturnTheWindowsValues)
{
    volatile LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5) << "the old value";
    // The new value comes before the one compared with: 9 is not 8, so nothing is stored. The old
    // value is returned either way, and a result equal to the comparand means the exchange took
    // place.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9) << "no match: unchanged";
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
}

TEST(Sync, CountsStayExactUnderContention)
{
    volatile LONG count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&count);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(count, 40000);
}

TEST(Sync, CriticalSectionKeepsItsSpinCountAndIsRecursive)
{
    OxCriticalSection lock(3500);
    EXPECT_EQ(lock.SpinCount(), 3500u);
    EXPECT_EQ(OxCriticalSection().SpinCount(), 0u);
    lock.Enter();
    {
        OxAutoLock again(lock); // the owner may enter again
    }
    // Balances the outer Enter. Without it this thread would still own the lock and the workers
    // below would wait forever.
    lock.Leave();

    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                OxAutoLock guard(lock);
                // A plain int, so the total of 4 * 1000 depends on the lock alone.
                ++shared;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared, 4000);
}

} // namespace
