#!/usr/bin/env bash
# Installs the Debian packages the build needs, only where they are missing.
set -euo pipefail
# The sound server's client library plays the demo window's click; the icon theme supplies its
# desktop's icons.
packages=(cmake g++ make pkg-config python3 qt6-base-dev libpulse-dev
    adwaita-icon-theme libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev         # the fuzz targets (libFuzzer)
    xvfb openbox xdotool imagemagick # the smoke run and the window tests under a real X server
    pulseaudio pulseaudio-utils sox  # a private sound server whose null sink the click test records
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
