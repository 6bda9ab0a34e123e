#!/usr/bin/env bash
# Installs the Debian packages the build needs, and generates the German locale the plain tests
# run in, only where they are missing.
set -euo pipefail
# The sound server's client library plays the demo window's click; the icon theme supplies its
# desktop's icons.
packages=(cmake g++ make pkg-config python3 qt6-base-dev libpulse-dev
    adwaita-icon-theme libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev         # the fuzz targets (libFuzzer)
    locales libc-l10n                # the German locale and the system's messages in German
    xvfb openbox xdotool imagemagick # the smoke run and the window tests under a real X server
    pulseaudio pulseaudio-utils sox  # a private sound server whose null sink the click test records
)
readonly test_locale=de_DE.UTF-8
readonly locale_line="$test_locale UTF-8"
readonly make_locale="grep -qx '$locale_line' /etc/locale.gen || echo '$locale_line' >>/etc/locale.gen;"\
" locale-gen --keep-existing"
# The locale is there when the system gives its decimal comma.
has_test_locale() {
    [ "$(LC_ALL=$test_locale locale decimal_point 2>/dev/null)" = , ]
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
locale_missing=false
has_test_locale || locale_missing=true
[ ${#missing[@]} -eq 0 ] && ! $locale_missing && exit 0

# Installing needs root: as root itself, else through sudo where there is one.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        commands=()
        if [ ${#missing[@]} -gt 0 ]; then
            echo "install-deps.sh: these packages are missing: ${missing[*]}" >&2
            commands+=("apt-get update && apt-get install -y ${missing[*]}")
        fi
        if $locale_missing; then
            echo "install-deps.sh: the locale $test_locale is missing" >&2
            commands+=("$make_locale")
        fi
        echo "install-deps.sh: installing what is missing needs root, and there is no sudo; as root, run:" >&2
        printf '  %s\n' "${commands[@]}" >&2
        echo "install-deps.sh: stopped; nothing was installed" >&2
        exit 1
    fi
    as_root=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
# Named in /etc/locale.gen, the locale outlives a later locale-gen, which rebuilds every locale
# that file names.
if $locale_missing; then
    echo "Generating the locale $test_locale"
    "${as_root[@]}" sh -c "$make_locale"
    has_test_locale || { echo "install-deps.sh: the locale $test_locale did not come out" >&2; exit 1; }
fi
