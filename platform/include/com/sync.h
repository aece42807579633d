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

void InitializeCriticalSection(CRITICAL_SECTION* cs);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// Interlocked operations return the new value.
LONG InterlockedIncrement(volatile LONG* target);
LONG InterlockedDecrement(volatile LONG* target);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);
void MemoryBarrier();

// The calling thread's identifier: small, nonzero, unique among live threads
// of the process.
DWORD GetCurrentThreadId();
