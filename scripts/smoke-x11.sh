#!/usr/bin/env bash
# A short run of Tessel and Torrin under a real X server (Xvfb with a window manager), driven
# with xdotool as a user drives them: each step waits for the window it must open, by title,
# and keeps a screenshot; each program must end by its own Exit or close with status 0.
#   scripts/smoke-x11.sh BUILD_FOLDER
# Screenshots and logs land in BUILD_FOLDER/smoke-x11/.
set -euo pipefail
build=$(realpath "${1:?usage: scripts/smoke-x11.sh BUILD_FOLDER}")
out="$build/smoke-x11"
readonly wait_limit=30     # seconds that any one window, reply or program end may take
readonly program_limit=180 # seconds after which a program that never ends is stopped

rm -rf "$out"
mkdir -p "$out"
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
# A stop ends the script through its exit, which ends the programs: started in the background,
# they ignore Ctrl-C, and those under `timeout` sit in a process group of their own.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

shots=0
shot() {
    shots=$((shots + 1))
    import -window root "$(printf '%s/%02d-%s.png' "$out" "$shots" "$1")"
}

fail() {
    echo "smoke-x11: $*" >&2
    shot failure || true
    exit 1
}

# Starts a helper in the background; its pid is in $last_pid.
background() {
    local log=$1
    shift
    "$@" >"$out/$log" 2>&1 &
    last_pid=$!
    started+=("$last_pid")
}

# Starts a program under test, bounded in time.
start() {
    background "$1" timeout --kill-after=5 "$program_limit" "${@:2}"
}

ended() {
    ! kill -0 "$1" 2>/dev/null
}

# The end of a program: it must come by itself, soon, and with status 0.
expect_exit() {
    local pid=$1 name=$2 status=0
    wait_until "the end of $name" ended "$pid"
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "$name ended with status $status (see $out/$name.log)"
}

# Waits until `check` succeeds; fails naming `what` after the time limit.
wait_until() {
    local what=$1 deadline=$((SECONDS + wait_limit))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "$what did not come within ${wait_limit}s"
        sleep 0.2
    done
}

visible_windows() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null || true
}

# The id of a visible window whose title matches, other than the ids given after it.
new_window() {
    local title=$1 id
    shift
    for id in $(visible_windows "$title"); do
        [[ " $* " == *" $id "* ]] || { echo "$id"; return 0; }
    done
    return 1
}

wait_window() {
    local id
    wait_until "a window titled '$1'" new_window "$@"
    id=$(new_window "$@")
    # The window manager has placed and focused it once it is active.
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    echo "$id"
}

window_gone() {
    ! visible_windows "$1" | grep -qx "$2"
}

wait_gone() {
    wait_until "the end of window '$1'" window_gone "$@"
}

window_size() {
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
    echo "${WIDTH}x$HEIGHT"
}

click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# A point given from the window's lower right corner, where the button rows sit.
click_from_corner() {
    local size
    size=$(window_size "$1")
    click "$1" $((${size%x*} - $2)) $((${size#*x} - $3))
}

keys() {
    xdotool windowactivate --sync "$1" key "${@:2}"
}

start_x_server() {
    local display_file="$out/display"
    # -displayfd makes the server take the first free display and write its number; -noreset
    # keeps a check that leaves before openbox has connected from resetting it under openbox.
    exec {display_fd}>"$display_file"
    background xvfb.log Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp \
        -noreset
    exec {display_fd}>&-
    wait_until "a free X display" grep -q . "$display_file"
    export DISPLAY=":$(head -1 "$display_file")"
    background openbox.log openbox --sm-disable
    wait_until "the window manager" xdotool get_desktop
}

# The chart's plotting area in a screenshot of the stage window, as WIDTHxHEIGHT+X+Y: the
# largest region of white and the grid lines' light grey.
chart_area() {
    convert "$1" -fill white -opaque "rgb(220,220,220)" -fill black +opaque white \
        -define connected-components:verbose=true -connected-components 4 null: |
        awk '$NF == "gray(255)" || $NF == "white" || $NF == "srgb(255,255,255)" {
                 split($2, size, /[x+]/)
                 if (size[1] * size[2] > best) { best = size[1] * size[2]; area = $2 }
             }
             END { if (area == "") exit 1; print area }'
}

picture_size() {
    identify -format '%wx%h' "$1"
}

# Whether the chart of the stage window differs between PREFIX-idle.png and PREFIX-stopped.png,
# the rest of the window left out (a focus frame alone is no change). Pictures of different
# sizes, or an error of `compare`, fail the run: a crop outside a smaller picture would still
# give a picture, and `compare` calls any two sizes different.
chart_changed() {
    local area status=0 idle_size stopped_size
    idle_size=$(picture_size "$1-idle.png") && stopped_size=$(picture_size "$1-stopped.png") ||
        fail "could not read the size of $1-idle.png or $1-stopped.png"
    [[ $idle_size == "$stopped_size" ]] ||
        fail "the stage window changed size while reading ($idle_size, then $stopped_size)"
    area=$(chart_area "$1-idle.png") || fail "no chart found in $1-idle.png"
    local picture
    for picture in idle stopped; do
        convert "$1-$picture.png" -crop "$area" +repage "$1-chart-$picture.png" ||
            fail "could not crop the chart out of $1-$picture.png"
    done
    compare -metric AE "$1-chart-idle.png" "$1-chart-stopped.png" null: 2>/dev/null || status=$?
    case $status in
    0) return 1 ;;
    1) return 0 ;;
    *) fail "compare could not compare the charts $1-chart-idle.png and $1-chart-stopped.png" ;;
    esac
}

# Main window buttons sit at fixed places of its fixed-size frame.
readonly block_diagram_button=(109 278) demo_button=(276 278) exit_button=(407 278)
# "Stage 0" of the block diagram's Calibration Engine: the diagram's own geometry.
readonly seq_stage0_button=(680 100)
# Buttons of the dialogs' lower right button rows, from the lower right corner.
readonly read_continuously_button=(180 79) diagram_close_button=(109 36)

tessel_on_board_variant() {
    local variant=$1 main diagram stage demo
    # The simulated board takes its firmware variant from the environment.
    SIMBOARD_BOARD_TYPE=$variant start "tessel-$variant.log" "$build/tessel-program/tessel"
    local tessel=$last_pid
    main=$(wait_window '^Tessel$')
    shot "tessel-$variant-main"

    click "$main" "${block_diagram_button[@]}"
    diagram=$(wait_window '^Tessel$' "$main")
    shot "tessel-$variant-block-diagram"

    click "$diagram" "${seq_stage0_button[@]}"
    stage=$(wait_window '^Sequencer Stage 0$')
    sleep 0.5
    import -window "$stage" "$out/stage-$variant-idle.png"
    click_from_corner "$stage" "${read_continuously_button[@]}"
    sleep 2
    shot "tessel-$variant-stage-reading"
    click_from_corner "$stage" "${read_continuously_button[@]}"
    sleep 0.5
    import -window "$stage" "$out/stage-$variant-stopped.png"
    # A run that read records has drawn on the chart.
    chart_changed "$out/stage-$variant" ||
        fail "the stage window of variant $variant drew nothing on its chart while reading"
    keys "$stage" alt+c
    wait_gone '^Sequencer Stage 0$' "$stage"
    click_from_corner "$diagram" "${diagram_close_button[@]}"
    wait_gone '^Tessel$' "$diagram"

    click "$main" "${demo_button[@]}"
    demo=$(wait_window '^ Evaluation Demo$')
    sleep 1
    shot "tessel-$variant-demo"
    demo_size[$variant]=$(window_size "$demo")
    keys "$demo" alt+c
    wait_gone '^ Evaluation Demo$' "$demo"

    click "$main" "${exit_button[@]}"
    expect_exit "$tessel" "tessel-$variant"
}

# The frame letters the simulated part has heard so far ('I' for an identification).
heard() {
    sed -n 's/^heard //p' "$out/sim-part.log" | tr -d '\n'
}

heard_is() {
    [[ $(heard) == "$1" ]]
}

wait_heard() {
    wait_until "the frames '$1' at the simulated part (heard '$(heard)')" heard_is "$1"
}

torrin_reset_and_download() {
    local ports="$build/torrin-program/Ports" torrin open
    background sim-part.log "$build/torrin/sim/torrin-sim-part" --part 812 --ports "$ports"
    local part=$last_pid
    wait_until "the simulated part's port" test -L "$ports/Com1"
    printf ':03000000020030CB\r\n:00000001FF\r\n' >"$out/small.hex"

    # Started in the run's folder, where its file dialog opens: the file is typed by its name,
    # since xdotool cannot type every letter that the build's path may hold. The script steps
    # into the folder itself: env would take a program's path that holds a "=" for a variable.
    cd "$out"
    start torrin.log "$build/torrin-program/torrin"
    cd - >/dev/null
    local program=$last_pid
    torrin=$(wait_window '^Torrin$')
    wait_heard I
    shot torrin-main

    keys "$torrin" alt+r
    wait_heard II
    shot torrin-reset

    keys "$torrin" alt+d
    open=$(wait_window '^Open$')
    shot torrin-open-hex-file
    xdotool type --delay 5 small.hex
    keys "$open" Return
    # Reset, the fast rate, erase, the one page, bootload option off, the normal rate again.
    wait_heard IIIBAQFB
    shot torrin-downloaded

    keys "$torrin" alt+F4
    expect_exit "$program" torrin
    kill -INT "$part"
    expect_exit "$part" sim-part
}

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The file dialogs keep their history in the home folder: the run has its own.
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CACHE_HOME="$out/home/.cache" \
    XDG_DATA_HOME="$out/home/.local/share"
mkdir "$HOME"
# Under xcb Qt's accessibility bridge starts a D-Bus thread whose blocks may be unreferenced at
# the end; only the slow unwinder reaches the Qt D-Bus frame that the leak suppressions name.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1:fast_unwind_on_malloc=0"
start_x_server
declare -A demo_size
for variant in 1 58 70; do tessel_on_board_variant "$variant"; done
# Every variant's demo window has the same title; variant 1's page holds other frames than
# those of 58 and 70, so its window has another size.
for variant in 58 70; do
    [[ ${demo_size[$variant]} != "${demo_size[1]}" ]] ||
        fail "the demo window of board variant $variant is laid out as variant 1's (${demo_size[1]})"
done
echo "smoke-x11: demo window sizes of variants 1, 58, 70: ${demo_size[1]}, ${demo_size[58]}, ${demo_size[70]}"
torrin_reset_and_download
echo "smoke-x11: passed; screenshots in $out"
