#!/usr/bin/env bash
# Builds the library and runs the small host; arguments go to the host
# (none: the default tour of what the library holds).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/release}"

"$root/scripts/setup.sh" >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELTRAXIS_TESTS=OFF -DVELTRAXIS_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target veltraxis-host veltraxis >/dev/null
exec "$build/tools/veltraxis-host" "$@"
