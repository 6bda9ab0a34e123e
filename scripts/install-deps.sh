#!/usr/bin/env bash
# Installs the Debian packages the build needs, only where they are missing.
set -euo pipefail
# The sound server's client library plays the demo window's click; the icon theme supplies its
# desktop's icons.
packages=(cmake g++ make pkg-config python3 qt6-base-dev libpulse-dev
    adwaita-icon-theme libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev         # the fuzz targets (libFuzzer)
    locales                          # the decimal-comma locale that number tests generate
    xvfb openbox xdotool imagemagick # the smoke run and the window tests under a real X server
    pulseaudio pulseaudio-utils sox  # a private sound server whose null sink the click test records
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Installing needs root: as root itself, else through sudo where there is one.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps.sh: these packages are missing: ${missing[*]}" >&2
        echo "install-deps.sh: installing them needs root, and there is no sudo; as root, run:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        echo "install-deps.sh: stopped; nothing was installed" >&2
        exit 1
    fi
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
