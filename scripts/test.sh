#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, so that the libFuzzer targets build
# too) and runs every test, fuzz targets included, with CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/test}"

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DVELTRAXIS_SANITIZE=ON \
    -DVELTRAXIS_FUZZ=ON \
    -DVELTRAXIS_BENCHMARKS=ON
cmake --build "$build" --parallel "$(nproc)"

# intercept_tls_get_addr=0: the leak checker's tracking of dynamic TLS
# crashes in this sanitizer runtime once a loaded library that holds
# thread-local data (GDAL, PROJ, the C++ runtime's locale data) is unloaded
# while the host runs on; leaks are still found without it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
