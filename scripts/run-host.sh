#!/usr/bin/env bash
# Builds the library and runs the small host; arguments go to the host
# (none: the default tour of what the library holds). The build uses the
# machine's default C++ compiler; it is quiet unless a step fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/release}"
# shellcheck source=steps.sh
. "$root/scripts/steps.sh"

step "install the packages (scripts/setup.sh)" "$root/scripts/setup.sh"
step "configure the release build" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELTRAXIS_TESTS=OFF -DVELTRAXIS_BENCHMARKS=OFF
step "build the library and the host" cmake --build "$build" --parallel "$(nproc)" --target veltraxis-host veltraxis
exec "$build/tools/veltraxis-host" "$@"
