#!/usr/bin/env bash
# Builds Tessel with the simulated board and starts it. The options choose the simulated
# board's scenario: each sets one SIMBOARD_* variable, which the board reads when the program
# loads it (usb-drivers/README.md). The board checks the values itself.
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
    export "$variable=$2"
    shift 2
done

cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target tessel
exec build/tessel-program/tessel
