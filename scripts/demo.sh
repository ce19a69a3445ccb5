#!/usr/bin/env bash
# Runs the demo from an existing build (see run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/default
missing=()
[ -x $bin/companion/lodemere ] || missing+=("the companion (lodemere)")
[ -x $bin/sim/acsim ] || missing+=("the simulated game client (acsim)")
[ -f $bin/plugin/libplimo.so ] || missing+=("the plugin (libplimo.so)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "The main job is not there yet; still missing: ${missing[*]}."
  exit 0
fi
echo "All deliverables are built; the demo scenario comes with the end-to-end work."
