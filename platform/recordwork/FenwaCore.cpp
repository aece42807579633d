/*
 * Holds process-wide state behind free functions: a table of service objects keyed by GUID, and a
 * few flags and counters in atomics. One mutex guards the table, and a lookup hands out a counted
 * reference, so an object stays alive for its caller even if it is replaced meanwhile. The atomics
 * use relaxed order, which is enough only while no caller takes a flag as a sign that other data
 * is ready.
 */
#include "recordwork/FenwaCore.h"

#include "com/com_ptr.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace FenwaCore {
namespace {

std::atomic<bool> g_runningInVyn{true};
std::atomic<DWORD> g_mainThread{0};
std::atomic<long> g_lookups{0};

struct ServiceEntry {
    GUID id;
    ComPtr<IUnknown> object;
};

std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

// Destroyed at process end after the objects it holds have long been
// released by their owners; entries left over are released then.
std::vector<ServiceEntry>& Table()
{
    static std::vector<ServiceEntry> table;
    return table;
}

} // namespace

bool IsRunningInVyn() { return g_runningInVyn.load(std::memory_order_relaxed); }

void SetRunningInVynForTests(bool running) { g_runningInVyn.store(running, std::memory_order_relaxed); }

IUnknown* FindService(REFGUID service)
{
    g_lookups.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(TableLock());
    // The copied ComPtr adds a reference and detach passes it on, so the caller must release the
    // result.
    for (const ServiceEntry& entry : Table())
        if (entry.id == service)
            return ComPtr<IUnknown>(entry.object).detach();
    return nullptr;
}

bool IsServiceLoaded(REFGUID service)
{
    // Unlike FindService, this neither adds a reference nor raises the lookup count.
    std::lock_guard<std::mutex> guard(TableLock());
    for (const ServiceEntry& entry : Table())
        if (entry.id == service)
            return true;
    return false;
}

bool RegisterService(REFGUID service, IUnknown* object)
{
    // Declared outside the try block so that it outlives the guard. Releasing the old object may
    // run its destructor, and if that called back into this table, the non-recursive mutex would
    // already be held.
    ComPtr<IUnknown> replaced; // released after the lock is left
    try {
        std::lock_guard<std::mutex> guard(TableLock());
        auto& table = Table();
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (it->id != service)
                continue;
            replaced = std::move(it->object);
            if (object)
                it->object = ComPtr<IUnknown>(object);
            else
                table.erase(it);
            return true;
        }
        // A null object for an unknown service changes nothing and still counts as success.
        if (object)
            table.push_back({service, ComPtr<IUnknown>(object)});
        return true;
    } catch (...) {
        return false;
    }
}

long ServiceLookupCount() { return g_lookups.load(std::memory_order_relaxed); }

DWORD GetMainCIMThreadID() { return g_mainThread.load(std::memory_order_relaxed); }

void SetMainCIMThreadID(DWORD threadId) { g_mainThread.store(threadId, std::memory_order_relaxed); }

} // namespace FenwaCore

namespace EventLog {
namespace {

std::atomic<bool> g_enabled{false};

} // namespace

bool IsEnabled() { return g_enabled.load(std::memory_order_relaxed); }

void SetEnabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }

} // namespace EventLog
