// The index over a class table that the class-object and unload entry
// points use: the list of singleton rows and either a linear scan (five rows
// or fewer) or an open-addressing hash of the class identifiers. It is built
// once, on first use, under its lock; later calls see the built flag and
// never take the lock.
#pragma once

#include "oxbase/OxCriticalSection.h"
#include "server/BaseArray.h"
#include "server/CoclassTable.h"

#include <atomic>
#include <memory>
#include <span>

namespace kavo {

class ClassTableLookup {
public:
    static constexpr std::size_t kMaxScanRows = 5;
    static constexpr ULONGLONG kMinBuckets = 16;
    static constexpr double kMaxLoadFactor = 2.0;

    // rows: the first row of a table that ends with a row whose class
    // identifier is null; it must outlive the index.
    explicit ClassTableLookup(const CoclassRow* rows) noexcept : rows_(rows) {}
    ClassTableLookup(const ClassTableLookup&) = delete;
    ClassTableLookup& operator=(const ClassTableLookup&) = delete;
    ~ClassTableLookup();

    // Builds the index unless it is built: S_OK, or E_OUTOFMEMORY with the
    // index left unbuilt (a later call tries again).
    HRESULT EnsureBuilt() noexcept;

    // The row of the class identifier, or null; the index must be built.
    // Allocates nothing and takes no lock.
    const CoclassRow* Find(REFCLSID clsid) const noexcept;

    // The class-object entry point over this table: the row's factory asked
    // for riid; CLASS_E_CLASSNOTAVAILABLE (out pointer untouched) for a class
    // in no row.
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) noexcept;
    // The unload query over this table: releases the calling thread's idle
    // singletons, then S_FALSE while the module lock count is above zero.
    HRESULT CanUnloadNow() noexcept;

    // What the index holds, for diagnostics and tests.
    bool IsBuilt() const noexcept { return built_.load(std::memory_order_acquire) != 0; }
    bool UsesHash() const noexcept { return hashMode_; }
    LONG BuildCount() const noexcept { return InterlockedCompareExchange(&builds_, 0, 0); }
    std::span<const CoclassRow* const> Singletons() const noexcept;
    ULONGLONG BucketCount() const noexcept { return hash_.bucketCount; }
    ULONGLONG Threshold() const noexcept { return hash_.threshold; }
    ULONGLONG EntryCount() const noexcept { return hash_.entryCount; }
    const CoclassRow* Bucket(ULONGLONG index) const noexcept { return hash_.buckets[index]; }

    // The bucket count of a hash over rowCount rows: the smallest power of
    // two not below twice the count, at least 16.
    static ULONGLONG BucketCountFor(std::size_t rowCount) noexcept;

private:
    struct Hash {
        double maxLoadFactor = kMaxLoadFactor;
        const CoclassRow** buckets = nullptr;
        ULONGLONG bucketCount = 0;
        ULONGLONG threshold = 0;
        ULONGLONG entryCount = 0;
    };

    void Build();
    void FreeHash() noexcept;
    void Insert(const CoclassRow* row) noexcept;

    const CoclassRow* rows_;
    std::atomic<LONG> built_{0};
    OxCriticalSection lock_;
    bool hashMode_ = true;
    std::unique_ptr<BaseArray<const CoclassRow*>> singletons_;
    Hash hash_;
    mutable volatile LONG builds_ = 0;
};

} // namespace kavo
