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
