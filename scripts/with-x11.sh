#!/usr/bin/env bash
# Runs a command under a private X server (Xvfb) with a window manager (openbox), for the
# window tests that only a real window system can show: minimising, restoring, exposing.
#   scripts/with-x11.sh COMMAND [ARGUMENT]...
# The screen is 1280x1024 unless XVFB_SCREEN gives another (WIDTHxHEIGHTxDEPTH).
# Exits 77 (a skip for ctest) with a line when the server or the window manager is missing, or
# does not come up in time: on a machine under load they may take far longer than their usual
# half second, and a test that never began has not failed.
set -euo pipefail
for tool in Xvfb openbox xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-x11.sh: $tool is not installed; skipped"
        exit 77
    fi
done

folder=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$folder"
}
trap cleanup EXIT
# A stop ends the script through its exit, which ends the X server and the window manager:
# started in the background, they ignore Ctrl-C, and bash runs no exit trap when Ctrl-C ends it.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

readonly start_limit=60 # seconds that the server and the window manager may each take

# Waits for a check to succeed; skips the test, naming what did not come up and its log, when
# the time runs out.
wait_for() {
    local what=$1 log=$2 deadline=$((SECONDS + start_limit))
    shift 2
    until "$@" >/dev/null 2>&1; do
        if ((SECONDS >= deadline)); then
            echo "with-x11.sh: $what did not come up within $start_limit s; skipped"
            tail -5 "$log"
            exit 77
        fi
        sleep 0.2
    done
}

# -displayfd makes the server take the first free display and write its number. -noreset keeps
# it from resetting when its last client leaves: the first check below for the window manager
# may connect and leave before openbox has connected, and a reset then drops openbox's
# connection, which it does not retry.
exec {display_fd}>"$folder/display"
Xvfb -displayfd "$display_fd" -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    >"$folder/xvfb.log" 2>&1 &
pids+=($!)
exec {display_fd}>&-
wait_for "the X server" "$folder/xvfb.log" grep -q . "$folder/display"
export DISPLAY=":$(head -1 "$folder/display")"
openbox --sm-disable >"$folder/openbox.log" 2>&1 &
pids+=($!)
wait_for "the window manager" "$folder/openbox.log" xdotool get_desktop

export QT_QPA_PLATFORM=xcb
"$@"
