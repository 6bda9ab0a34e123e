#!/usr/bin/env bash
# The libFuzzer targets, built with clang under ASan and UBSan in build-fuzz/.
#   scripts/fuzz.sh                     every target: its seed corpus replayed, then fuzzed for
#                                       20 s, all targets at once; any finding fails the run
#   scripts/fuzz.sh TARGET [SECONDS]    one target for longer (600 s unless given)
# Targets are those the build makes; each one's seeds are a fuzz/ folder's corpus/TARGET/, and a
# target without seeds fails the run. Inputs a run adds land in
# build-fuzz/fuzz-corpus/TARGET/, findings in build-fuzz/fuzz-findings/ (add a finding's input to
# the seeds once it is mended), each run's output in build-fuzz/fuzz-logs/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."
readonly build=build-fuzz ci_seconds=20 by_hand_seconds=600 input_timeout=10

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_FUZZ=ON \
    -DSUITE_BENCHMARKS=OFF >/dev/null
# Emptied first, so that the folder holds exactly the targets the build defines now.
rm -f "$build"/fuzz/*
cmake --build "$build" -j "$(nproc)" --target fuzz_targets
mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings" "$build/fuzz-logs"

running=()
cleanup() {
    local pid
    for pid in "${running[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${running[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
# Ctrl-C reaches the fuzzers too, which then end as if they had failed: a stop is no finding.
stopped=false
trap 'stopped=true' INT TERM

# Runs a command in the background and waits for it: Ctrl-C then interrupts the wait and runs
# the trap above, which it would not do for a command in the foreground that handles it.
run_and_wait() {
    "$@" &
    running+=("$!")
    wait "$!"
}

# The build names the targets; each must have seeds in a fuzz/ folder's corpus/TARGET/.
mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -executable -printf '%f\n' | sort)
[[ ${#targets[@]} -gt 0 ]] || { echo "fuzz: the build made no fuzz target" >&2; exit 1; }
declare -A seeds
while IFS= read -r folder; do
    if [[ -n $(find "$folder" -mindepth 1 -print -quit) ]]; then seeds[$(basename "$folder")]=$folder; fi
done < <(find . -path './build*' -prune -o -path ./.git -prune -o -type d -path '*/fuzz/corpus/*' \
    -prune -print)
unseeded=()
for name in "${targets[@]}"; do [[ -n ${seeds[$name]:-} ]] || unseeded+=("$name"); done
if [[ ${#unseeded[@]} -gt 0 ]]; then
    echo "fuzz: no seed corpus for ${unseeded[*]}: add seeds in fuzz/corpus/TARGET/ beside its source" >&2
    exit 1
fi

# Runs in a subshell of its own, which becomes the fuzzer: its pid is the fuzzer's.
fuzz() {
    local name=$1 seconds=$2
    mkdir -p "$build/fuzz-corpus/$name"
    exec "$build/fuzz/$name" -max_total_time="$seconds" -timeout="$input_timeout" \
        -artifact_prefix="$build/fuzz-findings/$name-" "$build/fuzz-corpus/$name" "${seeds[$name]}" \
        >"$build/fuzz-logs/$name.log" 2>&1
}

replay() {
    local name=$1
    "$build/fuzz/$name" -runs=0 -timeout="$input_timeout" \
        -artifact_prefix="$build/fuzz-findings/$name-" "${seeds[$name]}" \
        >"$build/fuzz-logs/$name-seeds.log" 2>&1
}

# "Done 123 runs in 20 second(s)" as "123 executions in 20 s".
executions() {
    sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 executions in \2 s/p' "$1"
}

# Every finding leaves its input in the findings folder; this run's are newer than the mark.
touch "$build/fuzz-logs/started"
findings_of() {
    find "$build/fuzz-findings" -name "${1:+$1-}*" -newer "$build/fuzz-logs/started"
}

# Reports why a target's run failed: a finding, or else its end without one.
report_failure() {
    local log=$1 name=$2 inputs
    inputs=$(findings_of "$name")
    if [[ -z $inputs ]]; then
        echo "fuzz: $name failed, but left no input in $build/fuzz-findings/ (log $log):" >&2
        tail -20 "$log" >&2
        return
    fi
    echo "fuzz: $name found a fault (log $log, input $inputs):" >&2
    grep -m 1 -B 2 -A 25 -E "ERROR|property violated|runtime error|Timeout|leak" "$log" >&2 || tail -40 "$log" >&2
}

# After Ctrl-C: says so, names any finding made before it, and ends the run.
stop_if_stopped() {
    $stopped || return 0
    local inputs
    inputs=$(findings_of "")
    echo "fuzz: stopped before the end${inputs:+; inputs found before: $inputs}" >&2
    exit 130
}

if [[ $# -gt 0 ]]; then
    name=$1
    [[ -n ${seeds[$name]:-} ]] || { echo "fuzz: no target $name (targets: ${targets[*]})" >&2; exit 2; }
    echo "fuzz: $name for ${2:-$by_hand_seconds} s; output in $build/fuzz-logs/$name.log"
    status=0
    run_and_wait fuzz "$name" "${2:-$by_hand_seconds}" || status=$?
    stop_if_stopped
    [[ $status -eq 0 ]] || { report_failure "$build/fuzz-logs/$name.log" "$name"; exit 1; }
    echo "fuzz: $name: $(executions "$build/fuzz-logs/$name.log"), no finding"
    exit 0
fi

failed=0
for name in "${targets[@]}"; do
    replay_status=0
    run_and_wait replay "$name" || replay_status=$?
    stop_if_stopped
    [[ $replay_status -eq 0 ]] || { report_failure "$build/fuzz-logs/$name-seeds.log" "$name"; failed=$((failed + 1)); }
done
running=()
for name in "${targets[@]}"; do
    (fuzz "$name" "$ci_seconds") &
    running+=("$!")
done
for index in "${!targets[@]}"; do
    name=${targets[$index]}
    status=0
    wait "${running[$index]}" || status=$?
    stop_if_stopped
    if [[ $status -eq 0 ]]; then
        echo "fuzz: $name: $(executions "$build/fuzz-logs/$name.log")"
    else
        report_failure "$build/fuzz-logs/$name.log" "$name"
        failed=$((failed + 1))
    fi
done
running=()
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
