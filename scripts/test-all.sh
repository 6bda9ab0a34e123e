#!/usr/bin/env bash
# Builds everything twice (plain, and under AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs every test headless; then every fuzz target for a short while and a short run of the
# sanitized programs under a real X server. Every stage runs even when one before it fails, so
# that one run shows all that is wrong; the end names the stages that failed. A stop (Ctrl-C,
# SIGTERM, SIGHUP, `timeout`) ends the run at once, with one line and the signal's status.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
scripts/check-clone-path.sh test-all.sh || exit 2

# The plain build's tests run in German, whose messages and decimal comma fail a test tied to
# English text or to a decimal point; the other stages run in the user's language.
readonly test_locale=de_DE.UTF-8
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Each stage runs as a job, a process group of its own, which the terminal's Ctrl-C does not
# reach: the script alone takes a stop, at once even while it waits, and passes it on to the
# job. The job's programs have ended when the run ends, so that nothing they clear is left.
# Their output reaches the terminal through relays in the job, which the stop ends too: what
# the programs say on being stopped (make's "Interrupt") is not shown, the stop's one line is.
group=
current=
run_as_job() {
    local status=0
    set -m
    ("$@" </dev/null 2> >(cat >&2) | cat) &
    group=$!
    set +m
    wait "$group" || status=$?
    group=
    return "$status"
}
stop() {
    local signal=$1
    # A second stop while the job winds down ends it outright.
    trap '[[ -n $group ]] && kill -s KILL -- "-$group" 2>/dev/null' INT TERM HUP
    echo "test-all: stopped by SIG$signal${current:+ during \"$current\"}" >&2
    if [[ -n $group ]]; then
        kill -s "$signal" -- "-$group" 2>/dev/null
        wait "$group"
    fi
    trap - "$signal"
    kill -s "$signal" $$
}
for signal in INT TERM HUP; do trap "stop $signal" "$signal"; done

# The set-up runs in the foreground, where sudo can ask for a password.
current="set-up"
scripts/install-deps.sh || exit 1
# The build lists each test program's tests by starting it; without a login's runtime folder
# Qt would make one in /tmp. It gets one in the build folder instead.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$PWD/build/listing-runtime
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR" || exit 1
fi

failed=()
# A build whose tests do not run this time lists no skips of an earlier run.
rm -f build/Testing/ctest-output.log build-asan/Testing/ctest-output.log
# Runs a stage and succeeds when it passes; a failure is noted and the run goes on.
stage() {
    current=$1
    shift
    echo "==== test-all: $current"
    run_as_job "$@" && return 0
    echo "==== test-all: $current FAILED"
    failed+=("$current")
    return 1
}

# Runs a build's tests, keeping CTest's output in the build for the list of skips at the end.
run_tests() {
    local build=$1
    mkdir -p "$build/Testing"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" | tee "$build/Testing/ctest-output.log"
}

plain_tests() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build build -j "$jobs" &&
        LC_ALL=$test_locale LANGUAGE= run_tests build
}

sanitizer_build() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON -DSUITE_BENCHMARKS=OFF &&
        cmake --build build-asan -j "$jobs"
}

stage "plain build and tests" plain_tests

# Leaks fail the run too; scripts/lsan-suppressions.txt, built into every sanitized program,
# names the few that are not ours.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
# The sanitizer tests and the smoke run need the sanitizer build.
sanitizer_built=false
stage "sanitizer build" sanitizer_build && sanitizer_built=true
$sanitizer_built && stage "sanitizer tests" run_tests build-asan
stage "fuzz" scripts/fuzz.sh
stage "fuzz build's repository check" scripts/check-layers.py build-fuzz fuzz_targets
$sanitizer_built && stage "smoke run" scripts/smoke-x11.sh build-asan

# The tests that CTest names as not run in a build's output, each with its reason from the
# test's output in LastTest.log: a skipped Google Test's message, else the lines that say
# "skipped", else the last line.
list_skips() {
    python3 - "$@" <<'PYTHON'
import re
import sys

TEST = re.compile(r"^\d+/\d+ Test: (.*)\n(?:.*\n)*?Output:\n-+\n((?:.*\n)*?)<end of output>", re.M)
NOT_RUN = re.compile(r"^\s+\d+ - (.*) \((Skipped|Not Run|Disabled)\)$", re.M)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def reason(output):
    lines = [line.strip() for line in output if line.strip()]
    marks = [i for i, line in enumerate(lines) if line.endswith(": Skipped")]
    if marks:
        message = []
        for line in lines[marks[0] + 1:]:
            if line.startswith(("[  SKIPPED ]", "Google Test trace:")):
                break
            message.append(line)
        return message
    return [line for line in lines if "skipped" in line.lower()] or lines[-1:]


for build in sys.argv[1:]:
    try:
        summary = read(f"{build}/Testing/ctest-output.log")
        log = read(f"{build}/Testing/Temporary/LastTest.log")
    except OSError:
        continue
    outputs = {test.group(1): test.group(2).splitlines() for test in TEST.finditer(log)}
    for name, status in NOT_RUN.findall(summary):
        why = re.sub(r"^skipped:\s*", "", " ".join(reason(outputs.get(name, []))), flags=re.I)
        print(f"  {build}: {name}: {why or status}")
PYTHON
}

skips=$(list_skips build build-asan)
if [[ -n $skips ]]; then
    echo "test-all: these tests were skipped:"
    echo "$skips"
else
    echo "test-all: no test was skipped"
fi

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "test-all: these stages FAILED:" >&2
    printf '  %s\n' "${failed[@]}" >&2
    $sanitizer_built || echo "test-all: the sanitizer tests and the smoke run need that build" >&2
    exit 1
fi
echo "test-all: every stage passed"
