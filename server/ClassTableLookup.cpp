#include "server/ClassTableLookup.h"

#include "com/com_ptr.h"
#include "com/heap.h"

#include <algorithm>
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
    const double twice = 2.0 * static_cast<double>(rowCount);
    const double exponent = std::ceil(std::log(twice) / std::log(2.0));
    const auto count = static_cast<ULONGLONG>(std::pow(2.0, exponent) + 0.5);
    return std::max(count, kMinBuckets);
}

HRESULT ClassTableLookup::EnsureBuilt() noexcept
{
    if (built_.load(std::memory_order_acquire))
        return S_OK;
    return Boundary([&] {
        OxAutoLock lock(lock_);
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
        FreeHash();
        const ULONGLONG buckets = BucketCountFor(rowCount);
        auto* block = static_cast<const CoclassRow**>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, buckets * sizeof(const CoclassRow*)));
        if (!block)
            throw std::bad_alloc();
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
    built_.store(1, std::memory_order_release);
}

void ClassTableLookup::FreeHash() noexcept
{
    HeapFree(GetProcessHeap(), 0, hash_.buckets);
    hash_ = Hash{};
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
    const ULONGLONG mask = hash_.bucketCount - 1;
    const ULONGLONG start = mask & clsid.Data1;
    for (ULONGLONG i = 0; i < hash_.bucketCount; ++i) {
        const CoclassRow* row = hash_.buckets[(start + i) & mask];
        if (!row)
            return nullptr;
        if (SameClass(*row->clsid, clsid))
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

HRESULT ClassTableLookup::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) noexcept
{
    RETURN_IF_FAILED(EnsureBuilt());
    const CoclassRow* row = Find(clsid);
    RETURN_HR_IF_NULL(CLASS_E_CLASSNOTAVAILABLE, row);
    return row->factory->QueryInterface(riid, ppv);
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
