// The save-and-load benchmarks' two loops: a value stored in a memory stream
// and loaded into a fresh one, and the baseline that writes and reads the
// same bytes through a memory stream.
#pragma once

#include "com/com.h"
#include "com/com_ptr.h"
#include "elemfound/GPValue.h"

#include <benchmark/benchmark.h>

namespace bench {

// Each round saves value and loads the bytes into a new object of fresh().
void SaveLoadRounds(benchmark::State& state, IGPValue* value, ComPtr<IGPValue> (*fresh)());

// Each round writes the bytes value saves into a memory stream and reads
// them back.
void CopyRounds(benchmark::State& state, IGPValue* value);

} // namespace bench
