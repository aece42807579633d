#include "com/memory.h"

#include <cstdlib>

void* CoTaskMemAlloc(std::size_t size)
{
    // A zero-byte request still gives a block that can be freed.
    return std::malloc(size ? size : 1);
}

void* CoTaskMemRealloc(void* block, std::size_t size)
{
    if (!block)
        return CoTaskMemAlloc(size);
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

void CoTaskMemFree(void* block) { std::free(block); }
