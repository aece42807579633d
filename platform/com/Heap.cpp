#include "com/heap.h"

#include <cstdlib>

namespace {

// The process heap stands in as one fixed handle over the C allocator.
int g_processHeap = 0;

// Allocations left before the calling thread's allocations fail; negative
// when failures are off.
thread_local int t_successesLeft = -1;

} // namespace

HANDLE GetProcessHeap() { return &g_processHeap; }

void* HeapAlloc(HANDLE heap, DWORD flags, std::size_t bytes)
{
    if (!heap)
        return nullptr;
    if (t_successesLeft == 0)
        return nullptr;
    if (t_successesLeft > 0)
        --t_successesLeft;
    // A zero-byte request still gives a distinct block, as the heap does.
    const std::size_t size = bytes ? bytes : 1;
    return (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, size) : std::malloc(size);
}

BOOL HeapFree(HANDLE heap, DWORD, void* block)
{
    if (!heap)
        return FALSE;
    std::free(block);
    return TRUE;
}

void HeapFailAllocationsAfterForTests(int successes) { t_successesLeft = successes < 0 ? -1 : successes; }
