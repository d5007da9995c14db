#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The instrument compiled to WebAssembly: the node renderer and the page in chromium.
tests/web/run.sh

# The Windows build, cross-compiled, and its tests under Wine against the
# above; its codec libraries are built beside the other build folders.
CRUMBOTRON_WINDOWS_CODECS="$PWD/build-windows-codecs" scripts/build-windows.sh --test

# The same suite under the sanitizers, and the fuzz targets.
scripts/test-checked.sh
