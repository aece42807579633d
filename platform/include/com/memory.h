// Task memory, as the component object model hands it between callers.
#pragma once

#include "com/types.h"

extern "C" {

void* CoTaskMemAlloc(std::size_t size);
void* CoTaskMemRealloc(void* block, std::size_t size);
void CoTaskMemFree(void* block);

} // extern "C"
