// Counts the calls of the global operator new of the benchmark program, so
// that a benchmark can check that an operation allocates nothing.
#pragma once

#include <cstddef>

namespace bench {

// The number of operator new calls so far, on every thread.
std::size_t AllocationCount() noexcept;

} // namespace bench
