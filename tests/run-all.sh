#!/usr/bin/env bash
# Builds the project and runs every test. Each stage has a build tree of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

stage() { printf '\n=== %s ===\n' "$1"; }

stage "Linux build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORMCHAIN_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

stage "Install and package"
# Tests stay on in this tree: neither they nor GoogleTest may install a thing.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORMCHAIN_WERROR=ON
cmake --build build-package -j "$jobs"
tests/install-check.sh build-package

stage "Windows: cross-built with mingw-w64, tested under Wine"
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORMCHAIN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-windows -j "$jobs"
# The prefix that the toolchain file's emulator names, set up once: the first
# start of Wine in a fresh prefix takes a while, and tests would race for it.
wine_env=(WINEPREFIX="$PWD/build-windows/wineprefix" WINEARCH=win64 WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree,mshtml=")
[ -f build-windows/wineprefix/system.reg ] || env "${wine_env[@]}" wineboot -i
ctest --test-dir build-windows --output-on-failure -j "$jobs"
env "${wine_env[@]}" wineserver -w
