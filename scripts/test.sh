#!/usr/bin/env bash
# Builds everything and runs the whole test suite, in named stages:
#   release   the native build and its tests
#   web       the instrument compiled to WebAssembly
#   windows   the Windows build, cross-compiled, under Wine
#   checked   the suite under the sanitizers, and the fuzz targets
#   daw       Qtractor playing the CLAP and the LV2 in a virtual machine (run
#             only when named: under software emulation Qtractor now and then
#             stalls, so a take can fail that no fault of ours caused)
# Name stages to run only those, e.g. scripts/test.sh release web.
# Each stage begins with a banner; when one fails, the last line says which.
set -euo pipefail
cd "$(dirname "$0")/.."

release() {
    scripts/setup-debian.sh
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j"$(nproc)"
    ctest --test-dir build --output-on-failure -j"$(nproc)"
}

# The node renderer and the page in chromium.
web() {
    tests/web/run.sh
}

# Held to the release build; its codec libraries are built beside the other build folders.
windows() {
    CRUMBOTRON_WINDOWS_CODECS="$PWD/build-windows-codecs" scripts/build-windows.sh --test
}

checked() {
    scripts/test-checked.sh
}

# Builds what Qtractor plays and what the takes are measured against.
daw() {
    scripts/setup-debian.sh
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j"$(nproc)" --target Crumbotron_CLAP Crumbotron_LV2 crumbotron-render
    tests/daw/run.sh build
}

stages=(release web windows checked)
# Run only when named.
named_only=(daw)
declare -A titles=(
    [release]="release build and tests"
    [web]="web"
    [windows]="Windows"
    [checked]="checked build"
    [daw]="Qtractor in a virtual machine")
for stage in "$@"; do
    [ -n "${titles[$stage]:-}" ] || { echo "test.sh: no stage \"$stage\"; the stages are ${stages[*]} ${named_only[*]}" >&2; exit 2; }
done
[ $# -eq 0 ] || stages=("$@")

current=""
name_the_failed_stage() {
    local status=$?
    if [ "$status" -ne 0 ] && [ -n "$current" ]; then
        echo "stage \"${titles[$current]}\" failed" >&2
    fi
    exit "$status"
}
trap name_the_failed_stage EXIT

for stage in "${stages[@]}"; do
    current=$stage
    printf '\n======== stage: %s ========\n\n' "${titles[$stage]}"
    "$stage"
done
current=""
printf '\n======== all stages passed: %s ========\n' "${stages[*]}"
