/*
 * Provides Windows-style locks, interlocked operations and thread ids on top of a mutex, atomic
 * builtins and a thread-local number. A thread gets its id on its first GetCurrentThreadId call
 * and keeps it, with 0 meaning that none has been given yet.
 */
#include "com/sync.h"

namespace {

std::atomic<DWORD> g_lastThreadId{0};
thread_local DWORD t_threadId = 0;

DWORD NextThreadId()
{
    DWORD id = 0;
    // Zero is skipped when the counter wraps, because it marks a thread without an id.
    while (id == 0)
        id = g_lastThreadId.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

} // namespace

void InitializeCriticalSection(CRITICAL_SECTION* cs)
{
    if (cs)
        cs->spinCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount)
{
    if (!cs)
        return FALSE;
    // The lock does not spin; the count is kept because callers ask for it.
    cs->spinCount = spinCount;
    return TRUE;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }

// The mutex lives as long as the CRITICAL_SECTION object itself.
void DeleteCriticalSection(CRITICAL_SECTION*) {}

LONG InterlockedIncrement(volatile LONG* target) { return platform::AtomicIncrement(target); }

LONG InterlockedDecrement(volatile LONG* target) { return platform::AtomicDecrement(target); }

LONG InterlockedExchange(volatile LONG* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand)
{
    // On failure the builtin writes the value it found into comparand; on success comparand
    // already equals the old value. Either way the old value is returned.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

void MemoryBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = NextThreadId();
    return t_threadId;
}

// Setting 0 makes the next GetCurrentThreadId draw a fresh id.
void SetCurrentThreadIdForTests(DWORD id) { t_threadId = id; }
