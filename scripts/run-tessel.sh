#!/usr/bin/env bash
# Builds Tessel with the simulated board and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target tessel
exec build/tessel-program/tessel "$@"
