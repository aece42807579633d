/*
 * Builds the index over the class table and answers lookups from it. Build lists the singleton
 * rows and, for a larger table, fills the hash through Insert; Find then probes the same buckets,
 * keys and filter without a lock. That holds only because nothing changes them once the built flag
 * is set, so Find must follow a successful EnsureBuilt. CanUnloadNow walks the singleton list
 * before it reads the module lock count.
 */
#include "server/ClassTableLookup.h"

#include "com/com_ptr.h"
#include "com/heap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace kavo {
namespace {

bool SameClass(const CLSID& a, const CLSID& b) noexcept
{
    std::uint64_t aLow = 0, aHigh = 0, bLow = 0, bHigh = 0;
    GuidHalves(a, aLow, aHigh);
    GuidHalves(b, bLow, bHigh);
    return aLow == bLow && aHigh == bHigh;
}

} // namespace

ClassTableLookup::~ClassTableLookup() { FreeHash(); }

ULONGLONG ClassTableLookup::BucketCountFor(std::size_t rowCount) noexcept
{
    // Rounding up to a power of two lets a mask pick the bucket, and at least half the buckets
    // stay empty. Six rows give 12, exponent 4 and 16 buckets; 40 rows give 80, exponent 7 and
    // 128. The 0.5 keeps a power that comes out slightly low from being truncated.
    const double twice = 2.0 * static_cast<double>(rowCount);
    const double exponent = std::ceil(std::log(twice) / std::log(2.0));
    const auto count = static_cast<ULONGLONG>(std::pow(2.0, exponent) + 0.5);
    return std::max(count, kMinBuckets);
}

HRESULT ClassTableLookup::BuildUnderLock() noexcept
{
    return Boundary([&] {
        OxAutoLock lock(lock_);
        // Checked again under the lock: a thread that waited here while another one built must not
        // build a second time.
        if (!built_.load(std::memory_order_acquire))
            Build();
        return S_OK;
    });
}

void ClassTableLookup::Build()
{
    std::size_t rowCount = 0;
    int singletonCount = 0;
    for (const CoclassRow* row = rows_; row->clsid; ++row) {
        ++rowCount;
        if (row->singleton)
            ++singletonCount;
    }
    auto singletons = std::make_unique<BaseArray<const CoclassRow*>>(singletonCount);

    hashMode_ = rowCount > kMaxScanRows;
    if (hashMode_) {
        // An attempt that ran out of memory in the second pass below left its blocks in place;
        // they go before the pointers are replaced.
        FreeHash();
        const ULONGLONG buckets = BucketCountFor(rowCount);
        auto* block = static_cast<const CoclassRow**>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, buckets * sizeof(const CoclassRow*)));
        void* probing = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, buckets * (sizeof(BucketKey) + 1));
        if (!block || !probing) {
            HeapFree(GetProcessHeap(), 0, block);
            HeapFree(GetProcessHeap(), 0, probing);
            throw std::bad_alloc();
        }
        keys_ = static_cast<BucketKey*>(probing);
        filter_ = reinterpret_cast<std::uint8_t*>(keys_ + buckets);
        // Leaves as many top bits as it takes to number the filter's bits: 16 buckets have 128 of
        // them, so the shift is 57 and FilterBit yields 0 to 127.
        filterShift_ = static_cast<unsigned>(64 - std::countr_zero(buckets * 8));
        hash_.maxLoadFactor = kMaxLoadFactor;
        hash_.buckets = block;
        hash_.bucketCount = buckets;
        hash_.threshold = std::max<ULONGLONG>(
            rowCount, static_cast<ULONGLONG>(static_cast<double>(buckets) / kMaxLoadFactor));
        hash_.entryCount = 0;
    }

    for (const CoclassRow* row = rows_; row->clsid; ++row) {
        if (row->singleton && !singletons->Add(row))
            throw std::bad_alloc();
        if (hashMode_ && !row->categoryEntry)
            Insert(row);
    }

    singletons_ = std::move(singletons);
    InterlockedIncrement(&builds_);
    MemoryBarrier();
    // Stored last, with release order: a thread whose acquire load sees 1 also sees the finished
    // list, hash and filter.
    built_.store(1, std::memory_order_release);
}

void ClassTableLookup::FreeHash() noexcept
{
    HeapFree(GetProcessHeap(), 0, hash_.buckets);
    HeapFree(GetProcessHeap(), 0, keys_);
    hash_ = Hash{};
    keys_ = nullptr;
    filter_ = nullptr;
    filterShift_ = 0;
}

// Stores the row in the first empty bucket from its start bucket on,
// wrapping to bucket 0; a full hash does not store it.
void ClassTableLookup::Insert(const CoclassRow* row) noexcept
{
    ++hash_.entryCount;
    const ULONGLONG mask = hash_.bucketCount - 1;
    const ULONGLONG start = mask & row->clsid->Data1;
    for (ULONGLONG i = 0; i < hash_.bucketCount; ++i) {
        const ULONGLONG bucket = (start + i) & mask;
        if (!hash_.buckets[bucket]) {
            hash_.buckets[bucket] = row;
            BucketKey& key = keys_[bucket];
            GuidHalves(*row->clsid, key.low, key.high);
            const std::uint64_t bit = FilterBit(key.low, key.high);
            filter_[bit >> 3] |= static_cast<std::uint8_t>(1u << (bit & 7));
            return;
        }
    }
}

const CoclassRow* ClassTableLookup::Find(REFCLSID clsid) const noexcept
{
    if (!hashMode_) {
        for (const CoclassRow* row = rows_; row->clsid; ++row) {
            if (!row->categoryEntry && SameClass(*row->clsid, clsid))
                return row;
        }
        return nullptr;
    }
    // Insert set this bit for each row it stored, so a clear bit proves there is no row; a set bit
    // may stem from another identifier and still needs the probe.
    if (!MayHaveRow(clsid))
        return nullptr;
    std::uint64_t low = 0, high = 0;
    GuidHalves(clsid, low, high);
    const ULONGLONG mask = hash_.bucketCount - 1;
    const ULONGLONG start = mask & clsid.Data1;
    for (ULONGLONG i = 0; i < hash_.bucketCount; ++i) {
        const ULONGLONG bucket = (start + i) & mask;
        const CoclassRow* row = hash_.buckets[bucket];
        // Rows are never taken out singly, so an empty bucket ends the run in which the identifier
        // could be.
        if (!row)
            return nullptr;
        if (keys_[bucket].low == low && keys_[bucket].high == high)
            return row;
    }
    return nullptr;
}

std::span<const CoclassRow* const> ClassTableLookup::Singletons() const noexcept
{
    if (!singletons_)
        return {};
    return {singletons_->GetData(), static_cast<std::size_t>(singletons_->GetCount())};
}

HRESULT ClassTableLookup::CanUnloadNow() noexcept
{
    // Without the index the singletons cannot be visited; stay loaded.
    if (FAILED(EnsureBuilt()))
        return S_FALSE;
    for (const CoclassRow* row : Singletons()) {
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(row->factory->QueryInterface(ISingleton::iid, singleton.put_void())) && singleton)
            singleton->ReleaseInstance();
    }
    return ModuleLockCount::Value() > 0 ? S_FALSE : S_OK;
}

} // namespace kavo
