#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev lld
    libboost1.81-dev libicu-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libgdal-dev libproj-dev proj-data libsodium-dev libboost-json1.81-dev
    libcurl4-openssl-dev openssl libssl-dev
    libarchive-dev libgsf-1-dev
    python3
)

# libgdal-dev pulls in libkml-dev, which asks for the default Boost headers
# (1.74) that conflict with Boost 1.81. A small local package that depends on
# Boost 1.81 and provides the default Boost headers settles this.
provider=veltraxis-boost-dev-provider
if ! dpkg-query -W -f='${Status}' "$provider" 2>/dev/null | grep -q "install ok installed"; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    cp -r "$(dirname "$0")/debian/boost-dev-provider" "$work/pkg"
    dpkg-deb --build "$work/pkg" "$work/$provider.deb" >/dev/null
    export DEBIAN_FRONTEND=noninteractive
    dpkg-query -W -f='${Status}' libboost1.81-dev 2>/dev/null | grep -q "install ok installed" || {
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends libboost1.81-dev
    }
    apt-get install -y -qq --no-install-recommends "$work/$provider.deb"
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
