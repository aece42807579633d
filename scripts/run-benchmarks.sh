#!/usr/bin/env bash
# Builds the benchmarks without sanitizers, optimized, and runs them; each
# library operation is printed beside its standard-library baseline and as
# a ratio to it. Arguments go to the benchmark program (for instance
# --benchmark_filter=StreamText).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/bench}"
# shellcheck source=steps.sh
. "$root/scripts/steps.sh"

step "install the packages (scripts/setup.sh)" "$root/scripts/setup.sh"
step "configure the benchmark build" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER=clang++ -DVELTRAXIS_SANITIZE=OFF -DVELTRAXIS_TESTS=OFF -DVELTRAXIS_BENCHMARKS=ON
step "build the benchmarks" cmake --build "$build" --parallel "$(nproc)" --target veltraxis-bench
exec "$build/benchmarks/veltraxis-bench" "$@"
