#!/usr/bin/env bash
# Runs a command under a private X server (Xvfb) with a window manager (openbox), for the
# window tests that only a real window system can show: minimising, restoring, exposing.
#   scripts/with-x11.sh COMMAND [ARGUMENT]...
# The screen is 1280x1024 unless XVFB_SCREEN gives another (WIDTHxHEIGHTxDEPTH).
# Exits 77 (a skip for ctest) with a line when the server or the window manager is missing.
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

# Waits up to ten seconds for a check to succeed.
wait_for() {
    local tries=50
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        if [ "$tries" -le 0 ]; then
            echo "with-x11.sh: '$*' did not succeed within 10 s" >&2
            exit 1
        fi
        sleep 0.2
    done
}

# -displayfd makes the server take the first free display and write its number.
exec {display_fd}>"$folder/display"
Xvfb -displayfd "$display_fd" -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp >"$folder/xvfb.log" 2>&1 &
pids+=($!)
exec {display_fd}>&-
wait_for grep -q . "$folder/display"
export DISPLAY=":$(head -1 "$folder/display")"
openbox --sm-disable >"$folder/openbox.log" 2>&1 &
pids+=($!)
wait_for xdotool get_desktop

export QT_QPA_PLATFORM=xcb
"$@"
