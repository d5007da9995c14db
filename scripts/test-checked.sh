#!/usr/bin/env bash
# The whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang), with every libFuzzer target run for a bounded time from its seed
# corpus. Pass a number of seconds to fuzz each target for longer, e.g.
#   scripts/test-checked.sh 3600
# ThreadSanitizer needs a build of its own:
#   cmake -S . -B build-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRUMBOTRON_TSAN=ON -DCRUMBOTRON_BUILD_BENCHMARKS=OFF
#   cmake --build build-tsan -j2 --target crumbotron_tests crumbotron-render
#   build-tsan/crumbotron_tests
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds="${1:-15}"
cmake -S . -B build-checked -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
    -DCRUMBOTRON_ASAN_UBSAN=ON -DCRUMBOTRON_FUZZ=ON -DCRUMBOTRON_FUZZ_SECONDS="$fuzz_seconds" \
    -DCRUMBOTRON_BUILD_BENCHMARKS=OFF
cmake --build build-checked -j"$(nproc)" --target crumbotron_tests crumbotron-render \
    crumbotron_fuzz_state crumbotron_fuzz_preset crumbotron_fuzz_midi crumbotron_fuzz_midi_file crumbotron_fuzz_parameters crumbotron_fuzz_state_values crumbotron_fuzz_lv2_run \
    crumbotron_fuzz_lv2_state
ctest --test-dir build-checked --output-on-failure -j"$(nproc)"
