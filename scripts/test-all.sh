#!/usr/bin/env bash
# Builds everything twice (plain, and under AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs every test headless; then every fuzz target for a short while and a short run of the
# sanitized programs under a real X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON -DSUITE_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
# Leaks fail the run too; scripts/lsan-suppressions.txt names the few that are not ours.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt"
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"

scripts/fuzz.sh
scripts/smoke-x11.sh build-asan
