#!/usr/bin/env bash
# Runs scripts/run-tessel.sh with option values the board refuses and with values it accepts.
# The script runs from a copy whose install step is a stand-in that only leaves a mark, so a
# refused value must stop it before that step and an accepted one must reach it.
set -uo pipefail
source_script="$(cd "$(dirname "$0")" && pwd)/run-tessel.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts"
cp "$source_script" "$work/scripts/run-tessel.sh"
cat >"$work/scripts/install-deps.sh" <<'STUB'
#!/usr/bin/env bash
env | grep '^SIMBOARD_' | sort >"$(dirname "$0")/reached"
exit 7
STUB
chmod +x "$work/scripts/install-deps.sh"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

refused() {
    local option=$1 value=$2
    rm -f "$work/scripts/reached"
    local errors status
    errors=$("$work/scripts/run-tessel.sh" "$option" "$value" 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 2 ] || fail "$option '$value': exit status $status, not 2"
    [ ! -e "$work/scripts/reached" ] || fail "$option '$value': went on to install"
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
    rm -f "$work/scripts/reached"
    "$work/scripts/run-tessel.sh" "$@" >/dev/null 2>&1
    local status=$?
    [ "$status" -eq 7 ] || fail "$*: exit status $status, not the install step's 7"
    grep -qx "$variable=${*: -1}" "$work/scripts/reached" 2>/dev/null ||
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
rm -f "$work/scripts/reached"
"$work/scripts/run-tessel.sh" --board 58 --eeprom nope >/dev/null 2>&1
[ $? -eq 2 ] && [ ! -e "$work/scripts/reached" ] || fail "a later refused value did not stop"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all option checks passed"
