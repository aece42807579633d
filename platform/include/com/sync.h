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
// compare-exchange return the value the target held before.
LONG InterlockedIncrement(volatile LONG* target);
LONG InterlockedDecrement(volatile LONG* target);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);
void MemoryBarrier();

} // extern "C"

namespace platform {

// The interlocked increment and decrement, inline, for the reference counts
// of the component bases: every AddRef and Release goes through them, and a
// call across the library boundary costs more than the atomic instruction.
inline LONG AtomicIncrement(volatile LONG* target) noexcept { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG AtomicDecrement(volatile LONG* target) noexcept { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }

} // namespace platform

extern "C" {

// The calling thread's identifier: small, nonzero, unique among live threads
// of the process (numbered in the order threads first ask, from 1).
DWORD GetCurrentThreadId();
// For tests: gives the calling thread the identifier id from now on, so that
// a test can make two threads whose identifiers share a hash key (equal
// id >> 4). The test keeps the identifiers unique; 0 gives the thread a
// fresh automatic identifier again.
void SetCurrentThreadIdForTests(DWORD id);

} // extern "C"
