/*
 * Replaces the C allocator's entry points with versions that pass each request to glibc's own
 * functions and keep a running sum and its peak. The sum moves only while a LiveBytesWindow is
 * open: its constructor clears both totals and then sets the flag that every entry point checks.
 * The totals are global atomics, so allocations on all threads count into the same window. In a
 * sanitizer build the entry points are left out and both totals stay 0.
 */
#include "benchmarks/LiveMemory.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELTRAXIS_BENCH_COUNTS_LIVE_BYTES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELTRAXIS_BENCH_COUNTS_LIVE_BYTES 0
#endif
#endif
#ifndef VELTRAXIS_BENCH_COUNTS_LIVE_BYTES
#define VELTRAXIS_BENCH_COUNTS_LIVE_BYTES 1
#endif

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

} // namespace

#if VELTRAXIS_BENCH_COUNTS_LIVE_BYTES

// The C library's own allocator, which the entry points below hand on to.
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {

// The usable size can be read again from the block when it is freed, so nothing has to be stored
// per block, and the same figure is added and taken off.
std::int64_t UsableBytes(void* block) noexcept { return static_cast<std::int64_t>(malloc_usable_size(block)); }

void Made(void* block) noexcept
{
    if (!block || !g_counting.load(std::memory_order_relaxed))
        return;
    const std::int64_t bytes = UsableBytes(block);
    const std::int64_t live = g_live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the test runs again with the newer value. With live at
    // 300 and peak at 200, another thread may store 350 first, and the loop then ends without
    // lowering it.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void Freed(void* block) noexcept
{
    // Runs before the block is handed back, as its size cannot be read afterwards.
    if (block && g_counting.load(std::memory_order_relaxed))
        g_live.fetch_sub(UsableBytes(block), std::memory_order_relaxed);
}

void* Aligned(std::size_t alignment, std::size_t size) noexcept
{
    void* block = __libc_memalign(alignment, size);
    Made(block);
    return block;
}

} // namespace

extern "C" {

void* malloc(std::size_t size) noexcept
{
    void* block = __libc_malloc(size);
    Made(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    Made(block);
    return block;
}

void* realloc(void* block, std::size_t size) noexcept
{
    // Goes through malloc above, which does the counting, so the new block is added once.
    if (!block)
        return malloc(size);
    // Read once, so that the size taken before the call and the update after it depend on the same
    // answer.
    const bool counting = g_counting.load(std::memory_order_relaxed);
    const std::int64_t before = counting ? UsableBytes(block) : 0;
    void* moved = __libc_realloc(block, size);
    // A failed growth keeps the old block; a size of 0 frees it.
    if (counting && (moved || size == 0)) {
        // The old size comes off before the new one goes on. Growing from 100 to 200 usable bytes
        // therefore moves the sum to 100 more, and the peak never sees 300.
        g_live.fetch_sub(before, std::memory_order_relaxed);
        Made(moved);
    }
    return moved;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;
    // On overflow the old block stays valid and is still the caller's, as with a failed realloc.
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

void free(void* block) noexcept
{
    Freed(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept { return Aligned(alignment, size); }
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return Aligned(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept
{
    // The second test rejects values that are not powers of two: 24 is a multiple of 8, but 24 &
    // 23 is 16. Errors are returned as the result, and out is left unwritten.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = Aligned(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(std::size_t size) noexcept { return Aligned(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size); }

void* pvalloc(std::size_t size) noexcept
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with pages of 4096 bytes, 1 becomes 4096 and 4097 becomes 8192.
    return Aligned(page, (size + page - 1) / page * page);
}

} // extern "C"

#endif

bool bench::CountsLiveBytes() noexcept { return VELTRAXIS_BENCH_COUNTS_LIVE_BYTES != 0; }

bench::LiveBytesWindow::LiveBytesWindow() noexcept
{
    // Both totals are cleared before counting starts, since clearing them afterwards could drop
    // blocks already counted.
    g_live.store(0, std::memory_order_relaxed);
    g_peak.store(0, std::memory_order_relaxed);
    g_counting.store(true, std::memory_order_seq_cst);
}

bench::LiveBytesWindow::~LiveBytesWindow() { g_counting.store(false, std::memory_order_seq_cst); }

std::int64_t bench::LiveBytesWindow::Live() const noexcept { return g_live.load(std::memory_order_relaxed); }

std::int64_t bench::LiveBytesWindow::Peak() const noexcept { return g_peak.load(std::memory_order_relaxed); }
