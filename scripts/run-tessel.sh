#!/usr/bin/env bash
# Builds Tessel with the simulated board and starts it. The options choose the simulated
# board's scenario: each sets one SIMBOARD_* variable, which the board reads when the program
# loads it (usb-drivers/README.md). Each value is checked here first, by the rules the board
# applies, so that a mistyped one is refused before anything is installed or built, as is a
# clone whose path the build's tools cannot take.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: scripts/run-tessel.sh [option value]...
  --board N              board type (BOARD_TYPE): 1, 58, 70 or another number   SIMBOARD_BOARD_TYPE
  --part-id N            the chip's PART_ID, decimal or 0x hexadecimal           SIMBOARD_PART_ID
  --firmware-revision N  FIRMWARE_REVISION, decimal or 0x hexadecimal            SIMBOARD_FIRMWARE_REVISION
  --eeprom WORD          ID EEPROM: match, other (another product ID) or blank   SIMBOARD_EEPROM
  --interface WORD       serial interface: SPI, I2C or I2C:0 to I2C:3            SIMBOARD_INTERFACE
  --finger WORD          the demo finger: on or off                              SIMBOARD_FINGER
EOF
}

# A register value: decimal, or hexadecimal after 0x, 0 to 65535.
is_register_value() {
    local digits
    case "$1" in
        0[xX]*)
            digits=${1:2}
            [[ $digits =~ ^[0-9A-Fa-f]+$ ]] || return 1
            digits=$(printf '%s' "$digits" | sed 's/^0*//')
            [ ${#digits} -le 4 ]
            ;;
        *)
            [[ $1 =~ ^[0-9]+$ ]] || return 1
            digits=$(printf '%s' "$1" | sed 's/^0*//')
            [ ${#digits} -le 5 ] && [ $((10#${digits:-0})) -le 65535 ]
            ;;
    esac
}

# One of the words, in any case.
is_one_of() {
    local value word
    value=$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]')
    shift
    for word in "$@"; do
        [ "$value" = "$word" ] && return 0
    done
    return 1
}

# Succeeds when the option's value is one the board accepts; otherwise prints what it accepts.
check_value() {
    case "$1" in
        --board)
            is_register_value "$2" ||
                echo "1, 58, 70 or another number 0-65535, decimal or 0x hexadecimal"
            ;;
        --part-id | --firmware-revision)
            is_register_value "$2" || echo "a number 0-65535, decimal or 0x hexadecimal"
            ;;
        --eeprom) is_one_of "$2" match other blank || echo "match, other or blank" ;;
        --interface)
            is_one_of "$2" spi i2c i2c:0 i2c:1 i2c:2 i2c:3 ||
                echo "SPI, I2C or I2C:0 to I2C:3"
            ;;
        --finger) is_one_of "$2" on off || echo "on or off" ;;
    esac
}

while [ $# -gt 0 ]; do
    option=$1
    case "$option" in
        -h | --help)
            usage
            exit 0
            ;;
        --board) variable=SIMBOARD_BOARD_TYPE ;;
        --part-id) variable=SIMBOARD_PART_ID ;;
        --firmware-revision) variable=SIMBOARD_FIRMWARE_REVISION ;;
        --eeprom) variable=SIMBOARD_EEPROM ;;
        --interface) variable=SIMBOARD_INTERFACE ;;
        --finger) variable=SIMBOARD_FINGER ;;
        *)
            echo "run-tessel.sh: unknown option $option" >&2
            usage >&2
            exit 2
            ;;
    esac
    if [ $# -lt 2 ]; then
        echo "run-tessel.sh: $option needs a value" >&2
        exit 2
    fi
    accepted=$(check_value "$option" "$2")
    if [ -n "$accepted" ]; then
        echo "run-tessel.sh: $option $2 is not accepted ($accepted)" >&2
        exit 2
    fi
    export "$variable=$2"
    shift 2
done

cd "$(dirname "$0")/.."
scripts/check-clone-path.sh run-tessel.sh || exit 2
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target tessel
exec build/tessel-program/tessel
