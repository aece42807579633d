#!/usr/bin/env bash
# The shared library exports exactly its published entry points, DllMain and
# the autocomplete guard class; everything else stays hidden.
set -euo pipefail
library="$1"
expected="DllCanUnloadNow
DllGetClassObject
DllMain
DllRegisterServer
DllUnregisterServer
kavoDllRegisterServer
kavoDllUnregisterServer"
# Text symbols with C linkage (the guard class's members are C++ and are
# checked separately by their demangled class name).
actual=$(nm -D --defined-only "$library" | awk '$2 == "T" { print $3 }' | grep -v '^_Z' | sort)
if [ "$actual" != "$expected" ]; then
    echo "unexpected C exports:"; diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi
others=$(nm -DC --defined-only "$library" | awk '$2 ~ /^[TDBR]$/' | grep -v -E ' (Dll|kavoDll)[A-Za-z]+$' \
    | grep -v 'GPAutocompleteContext' | grep -v -E ' (_init|_fini|_edata|_end|__bss_start)$' || true)
if [ -n "$others" ]; then
    echo "unexpected exports:"; echo "$others"
    exit 1
fi
echo "exports ok"
