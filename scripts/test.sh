#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, so that the libFuzzer targets build
# too) and runs every test, fuzz targets included, with CTest; runs the
# suite again under ThreadSanitizer. Then builds
# the whole tree with the machine's default compiler, as a user's build
# does, and runs the README's run command once with its default tour.
# Warnings are errors in both builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/test}"
default_build="${DEFAULT_BUILD_DIR:-$root/build/default}"

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DVELTRAXIS_SANITIZE=ON \
    -DVELTRAXIS_FUZZ=ON \
    -DVELTRAXIS_BENCHMARKS=ON \
    -DVELTRAXIS_WERROR=ON
cmake --build "$build" --parallel "$(nproc)"

# intercept_tls_get_addr=0: the leak checker's tracking of dynamic TLS
# crashes in this sanitizer runtime once a loaded library that holds
# thread-local data (GDAL, PROJ, the C++ runtime's locale data) is unloaded
# while the host runs on; leaks are still found without it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

# ThreadSanitizer over the whole suite (the per-thread singletons, caches and
# concurrent tests among it). GDAL's own lock order is suppressed.
tsan_build="${TSAN_BUILD_DIR:-$root/build/tsan}"
cmake -S "$root" -B "$tsan_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DVELTRAXIS_TSAN=ON \
    -DVELTRAXIS_BENCHMARKS=OFF \
    -DVELTRAXIS_WERROR=ON
cmake --build "$tsan_build" --parallel "$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp" \
    ctest --test-dir "$tsan_build" --output-on-failure --parallel "$(nproc)"

# The machine's default compiler (c++), optimized, as the run command builds:
# library, platform, host, tests and benchmarks, warning-free.
cmake -S "$root" -B "$default_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DVELTRAXIS_BENCHMARKS=ON \
    -DVELTRAXIS_WERROR=ON
cmake --build "$default_build" --parallel "$(nproc)"

# The README's run command with its default tour: it exits 0 and lists the
# classes it created.
tour="$(mktemp)"
trap 'rm -f "$tour"' EXIT
if ! "$root/scripts/run-host.sh" >"$tour" 2>&1; then
    cat "$tour" >&2
    echo "error: the run command (scripts/run-host.sh) failed" >&2
    exit 1
fi
if ! grep -qE '^classes: [0-9]+$' "$tour" || grep -q 'could not be created' "$tour"; then
    cat "$tour" >&2
    echo "error: the run command's tour did not list the classes it created" >&2
    exit 1
fi
echo "the run command's tour: $(grep -E '^classes: ' "$tour")"
