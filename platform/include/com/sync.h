// Critical sections, interlocked counts and thread identifiers.
#pragma once

#include "com/types.h"

#include <atomic>
#include <mutex>

// A recursive lock, as a Windows critical section is.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
    DWORD spinCount = 0;
};

extern "C" {

void InitializeCriticalSection(CRITICAL_SECTION* cs);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// Interlocked increment and decrement return the new value; exchange and
// compare-exchange return the value the target held before. They are
// defined here, one atomic instruction each: every reference count of every
// object goes through them, and a call across the library boundary costs
// more than the operation.
inline LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline void MemoryBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

// The calling thread's identifier: small, nonzero, unique among live threads
// of the process (numbered in the order threads first ask, from 1).
DWORD GetCurrentThreadId();
// For tests: gives the calling thread the identifier id from now on, so that
// a test can make two threads whose identifiers share a hash key (equal
// id >> 4). The test keeps the identifiers unique; 0 gives the thread a
// fresh automatic identifier again.
void SetCurrentThreadIdForTests(DWORD id);

} // extern "C"
