#!/usr/bin/env bash
# Builds everything twice (plain, and under AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs every test headless; then every fuzz target for a short while and a short run of the
# sanitized programs under a real X server. Every stage runs even when one before it fails, so
# that one run shows all that is wrong; the end names the stages that failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
scripts/install-deps.sh || exit 1
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

failed=()
# Runs a stage and succeeds when it passes; a failure is noted and the run goes on.
stage() {
    local name=$1
    shift
    echo "==== test-all: $name"
    "$@" && return 0
    echo "==== test-all: $name FAILED"
    failed+=("$name")
    return 1
}

plain_tests() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build build -j "$jobs" &&
        ctest --test-dir build --output-on-failure -j "$jobs"
}

sanitizer_build() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON -DSUITE_BENCHMARKS=OFF &&
        cmake --build build-asan -j "$jobs"
}

stage "plain build and tests" plain_tests

# Leaks fail the run too; scripts/lsan-suppressions.txt names the few that are not ours. The
# path is quoted for the sanitizers, which split their options at spaces.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions='$PWD/scripts/lsan-suppressions.txt'"
export UBSAN_OPTIONS=print_stacktrace=1
# The sanitizer tests and the smoke run need the sanitizer build.
sanitizer_built=false
stage "sanitizer build" sanitizer_build && sanitizer_built=true
$sanitizer_built && stage "sanitizer tests" ctest --test-dir build-asan --output-on-failure -j "$jobs"
stage "fuzz" scripts/fuzz.sh
$sanitizer_built && stage "smoke run" scripts/smoke-x11.sh build-asan

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "test-all: these stages FAILED:" >&2
    printf '  %s\n' "${failed[@]}" >&2
    $sanitizer_built || echo "test-all: the sanitizer tests and the smoke run need that build" >&2
    exit 1
fi
echo "test-all: every stage passed"
