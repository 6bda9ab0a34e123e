#!/usr/bin/env bash
# Runs scripts/run-tessel.sh with option values the board refuses and with values it accepts,
# and from clones in folders whose names the build's tools cannot take. The script runs from a
# copy whose install step is a stand-in that only leaves a mark, so a refusal must stop it
# before that step and an accepted run must reach it. The copies run, so they lie in the tests'
# home (CTest makes HOME a folder of the build), not in a temporary folder mounted noexec.
set -uo pipefail
scripts="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d "${HOME:?}/run-tessel-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A copy of the start script in FOLDER/scripts, beside the stand-in install step.
copy_into() {
    mkdir -p "$1/scripts"
    cp "$scripts/run-tessel.sh" "$scripts/check-clone-path.sh" "$1/scripts/"
    cat >"$1/scripts/install-deps.sh" <<'STUB'
#!/usr/bin/env bash
env | grep '^SIMBOARD_' | sort >"$(dirname "$0")/reached"
exit 7
STUB
    chmod +x "$1/scripts/install-deps.sh"
}
clone=$work/clone
copy_into "$clone"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

refused() {
    local option=$1 value=$2
    rm -f "$clone/scripts/reached"
    local errors status
    errors=$("$clone/scripts/run-tessel.sh" "$option" "$value" 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 2 ] || fail "$option '$value': exit status $status, not 2"
    [ ! -e "$clone/scripts/reached" ] || fail "$option '$value': went on to install"
    case "$errors" in
        "run-tessel.sh: $option $value is not accepted ("*) ;;
        *) fail "$option '$value': said '$errors'" ;;
    esac
    case "$errors" in
        *SIMBOARD_*) fail "$option '$value': names the variable: '$errors'" ;;
    esac
}

accepted() {
    local variable=$1
    shift
    rm -f "$clone/scripts/reached"
    "$clone/scripts/run-tessel.sh" "$@" >/dev/null 2>&1
    local status=$?
    [ "$status" -eq 7 ] || fail "$*: exit status $status, not the install step's 7"
    grep -qx "$variable=${*: -1}" "$clone/scripts/reached" 2>/dev/null ||
        fail "$*: $variable not handed on"
}

refused --board abc
refused --board -1
refused --board 65536
refused --board 0x10000
refused --board 0x
refused --board ""
refused --board 99999999999999999999
refused --part-id 12ab
refused --firmware-revision 0xG1
refused --eeprom empty
refused --interface I2C:4
refused --interface USB
refused --finger yes

accepted SIMBOARD_BOARD_TYPE --board 70
accepted SIMBOARD_BOARD_TYPE --board 65535
accepted SIMBOARD_PART_ID --part-id 0xE622
accepted SIMBOARD_FIRMWARE_REVISION --firmware-revision 0X0041
accepted SIMBOARD_EEPROM --eeprom Blank
accepted SIMBOARD_INTERFACE --interface i2c:3
accepted SIMBOARD_FINGER --finger OFF
accepted SIMBOARD_FINGER --board 58 --finger on

# A refused value after an accepted one still stops the run.
rm -f "$clone/scripts/reached"
"$clone/scripts/run-tessel.sh" --board 58 --eeprom nope >/dev/null 2>&1
[ $? -eq 2 ] && [ ! -e "$clone/scripts/reached" ] || fail "a later refused value did not stop"

# A clone in a folder whose name holds a letter the build's tools cannot take is refused at once,
# with one line that names the letter; one in a folder of blanks, quotes, brackets and letters
# of any language reaches the install step.
refused_folder() {
    local folder=$work/$1 name=$2 errors status
    copy_into "$folder"
    errors=$("$folder/scripts/run-tessel.sh" 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 2 ] || fail "folder '$1': exit status $status, not 2"
    [ ! -e "$folder/scripts/reached" ] || fail "folder '$1': went on to install"
    case "$errors" in
        "run-tessel.sh: the clone's path holds $name, which "*) ;;
        *) fail "folder '$1': said '$errors'" ;;
    esac
    [ "$(printf '%s\n' "$errors" | wc -l)" -eq 1 ] || fail "folder '$1': more than one line"
}

refused_folder 'a\b' 'a backslash (\)'
refused_folder 'a;b' 'a semicolon (;)'
refused_folder 'a"b' 'a double quote (")'
refused_folder 'a${b}' 'a dollar sign before a brace (${)'
refused_folder 'a$(b)' 'a "$(" closed by a ")"'
refused_folder 'a#b' 'a number sign (#)'
refused_folder 'a<b' 'a less-than sign (<)'
refused_folder 'a>b' 'a greater-than sign (>)'
refused_folder 'a:b' 'a colon (:)'
refused_folder 'a|b' 'a vertical bar (|)'
refused_folder $'a\tb' 'a tab'
refused_folder $'a\nb' 'a line break'
refused_folder $'a\rb' 'a carriage return'
refused_folder 'a[b' 'a "[" without a "]" after it'
refused_folder 'a]b[c' 'a "]" without a "[" before it'

accepted_folder="$work/x\$HOME y z Übung 'n' & (x) [y] %*?=!{}~^\`\$("
copy_into "$accepted_folder"
"$accepted_folder/scripts/run-tessel.sh" >/dev/null 2>&1
[ $? -eq 7 ] || fail "a clone in '$accepted_folder' did not reach the install step"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all option and folder checks passed"
