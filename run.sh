#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts the companion on the embedded database in ./run/,
# then plays the demo account in the simulated game client with the plugin loaded.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh default
exec scripts/demo.sh "$@"
