#!/usr/bin/env bash
# Makes the Debian package of the default build: scripts/package.sh [OUTPUT_FOLDER]
# (default build/packages). Install it with: sudo apt install ./build/packages/plimo-lodemere_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
out=$(realpath -m "${1:-build/packages}")
mkdir -p "$out"
cpack --config build/default/CPackConfig.cmake -G DEB -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
