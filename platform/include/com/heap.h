// The process heap: the blocks that growable arrays and other long-lived
// lists of the library live in.
#pragma once

#include "com/types.h"

using HANDLE = void*;

inline constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

extern "C" {

// The one heap of the process; never null.
HANDLE GetProcessHeap();
// A block of at least bytes bytes (zeroed with HEAP_ZERO_MEMORY); null when
// memory runs out.
void* HeapAlloc(HANDLE heap, DWORD flags, std::size_t bytes);
// Frees a block of HeapAlloc; a null block is ignored.
BOOL HeapFree(HANDLE heap, DWORD flags, void* block);

// For tests of out-of-memory paths: after `successes` more allocations on the
// calling thread, every HeapAlloc of that thread fails, until the call is made
// again with a negative count (which turns the failures off).
void HeapFailAllocationsAfterForTests(int successes);

} // extern "C"
