// The index over a class table that the class-object and unload entry
// points use: the list of singleton rows and either a linear scan (five rows
// or fewer) or an open-addressing hash of the class identifiers. It is built
// once, on first use, under its lock; later calls see the built flag and
// never take the lock.
#pragma once

#include "com/errors.h"
#include "oxbase/OxCriticalSection.h"
#include "server/BaseArray.h"
#include "server/CoclassTable.h"

#include <atomic>
#include <cstdint>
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
    // index left unbuilt (a later call tries again). Once built, this is one
    // read of the flag.
    HRESULT EnsureBuilt() noexcept
    {
        return built_.load(std::memory_order_acquire) ? S_OK : BuildUnderLock();
    }

    // The row of the class identifier, or null; the index must be built.
    // Allocates nothing and takes no lock.
    const CoclassRow* Find(REFCLSID clsid) const noexcept;

    // The class-object entry point over this table: the row's factory asked
    // for riid; CLASS_E_CLASSNOTAVAILABLE (out pointer untouched) for a class
    // in no row. Inline, so that a class the filter rules out costs the
    // entry point no further call.
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) noexcept
    {
        RETURN_IF_FAILED(EnsureBuilt());
        RETURN_HR_IF(CLASS_E_CLASSNOTAVAILABLE, !MayHaveRow(clsid));
        const CoclassRow* row = Find(clsid);
        RETURN_HR_IF_NULL(CLASS_E_CLASSNOTAVAILABLE, row);
        return row->factory->QueryInterface(riid, ppv);
    }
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
    // A stored row's class identifier as its two 64-bit halves.
    struct BucketKey {
        std::uint64_t low;
        std::uint64_t high;
    };

    // Whether the identifier may have a row: false only when the hash's
    // filter rules it out.
    bool MayHaveRow(REFCLSID clsid) const noexcept
    {
        if (!hashMode_)
            return true;
        std::uint64_t low = 0, high = 0;
        GuidHalves(clsid, low, high);
        const std::uint64_t bit = FilterBit(low, high);
        return ((filter_[bit >> 3] >> (bit & 7)) & 1) != 0;
    }
    // The filter bit of an identifier: the top bits of a multiplicative mix
    // of both halves, as many as the filter has bits.
    std::uint64_t FilterBit(std::uint64_t low, std::uint64_t high) const noexcept
    {
        return ((low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull) >> filterShift_;
    }

    HRESULT BuildUnderLock() noexcept;
    void Build();
    void FreeHash() noexcept;
    void Insert(const CoclassRow* row) noexcept;

    const CoclassRow* rows_;
    std::atomic<LONG> built_{0};
    OxCriticalSection lock_;
    bool hashMode_ = true;
    std::unique_ptr<BaseArray<const CoclassRow*>> singletons_;
    Hash hash_;
    // Beside the bucket array, in one block: each bucket's key, so that a
    // probe reads the bucket and its key side by side instead of following
    // the row to its identifier; then a filter of eight bits per bucket, the
    // bit of every stored row's whole identifier set, so that most
    // identifiers in no row are answered by one bit without probing.
    BucketKey* keys_ = nullptr;
    std::uint8_t* filter_ = nullptr;
    unsigned filterShift_ = 0;
    mutable volatile LONG builds_ = 0;
};

} // namespace kavo
