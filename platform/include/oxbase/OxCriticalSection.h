// The foundation library's critical section and its scope lock.
#pragma once

#include "com/sync.h"

class OxCriticalSection {
public:
    OxCriticalSection() { InitializeCriticalSection(&cs_); }
    explicit OxCriticalSection(DWORD spinCount) { InitializeCriticalSectionAndSpinCount(&cs_, spinCount); }
    ~OxCriticalSection() { DeleteCriticalSection(&cs_); }
    OxCriticalSection(const OxCriticalSection&) = delete;
    OxCriticalSection& operator=(const OxCriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&cs_); }
    void Leave() { LeaveCriticalSection(&cs_); }
    DWORD SpinCount() const { return cs_.spinCount; }

private:
    CRITICAL_SECTION cs_;
};

// Holds the critical section from construction until it leaves scope, so
// every way out releases it.
class OxAutoLock {
public:
    explicit OxAutoLock(OxCriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~OxAutoLock() { cs_.Leave(); }
    OxAutoLock(const OxAutoLock&) = delete;
    OxAutoLock& operator=(const OxAutoLock&) = delete;

private:
    OxCriticalSection& cs_;
};
