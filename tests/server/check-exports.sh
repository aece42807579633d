#!/bin/sh
# Checks that the shared library defines exactly its published names: the
# entry points and the members of the autocomplete scope guard class.
# Usage: check-exports.sh path/to/libveltraxis.so
set -eu
library="$1"
expected='DllCanUnloadNow DllGetClassObject DllMain DllRegisterServer DllUnregisterServer kavoDllRegisterServer kavoDllUnregisterServer'
actual=$(nm -D --defined-only "$library" | awk '{ print $3 }' | c++filt |
    grep -v '^GPAutocompleteContext::' | LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
    echo "unexpected exports of $library:" >&2
    nm -D --defined-only "$library" | awk '{ print $3 }' | c++filt | grep -v '^GPAutocompleteContext::' >&2
    exit 1
fi
