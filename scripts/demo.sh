#!/usr/bin/env bash
# Runs the demo from an existing build (see run.sh): the companion on the embedded database in ./run/, the
# simulated game client with the plugin and the demo scenario, then what reached the database; the companion
# is left running for the player.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/default
run=$PWD/run
mkdir -p "$run/home" "$run/plugin/Dat" "$run/fblock" "$run/runtime"
# The plugin takes the files it ships with (build/default/plugin/share/plimo) into its folder at start.
chmod 700 "$run/runtime"
export LODEMERE_RUNTIME_DIR="$run/runtime"
export FIREBIRD_LOCK="$run/fblock"
lodemere=$bin/companion/lodemere

if [ ! -x "$lodemere" ]; then
  echo "The companion (lodemere) is not built; run ./run.sh to build it."
  exit 1
fi

mode=(--headless)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then mode=(); fi

start_companion() {
  "$lodemere" "${mode[@]}" --home "$run/home" >>"$run/lodemere.log" 2>&1 &
  echo $! >"$run/lodemere.pid"
  for _ in $(seq 1 120); do
    if grep -q 'is receiving' "$run/lodemere.log" 2>/dev/null; then return 0; fi
    if ! kill -0 "$(cat "$run/lodemere.pid")" 2>/dev/null; then
      echo "The companion stopped; its log ($run/lodemere.log) ends with:"; tail -5 "$run/lodemere.log"; return 1
    fi
    sleep 0.5
  done
  echo "The companion did not start receiving in time; see $run/lodemere.log."; return 1
}

stop_companion() {
  local pid; pid=$(cat "$run/lodemere.pid" 2>/dev/null || true)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid"
  for _ in $(seq 1 120); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.5; done
  echo "The companion did not stop; it is left running (pid $pid)."
}

# One companion per runtime folder: a previous demo's companion is stopped first.
stop_companion
: >"$run/lodemere.log"
echo "Starting the companion (home $run/home, ${mode[*]:-window})..."
start_companion
echo "The companion is receiving as \"LodemerePipe\"."

missing=()
[ -x $bin/sim/acsim ] || missing+=("the simulated game client (build/default/sim/acsim)")
[ -f $bin/plugin/libplimo.so ] || missing+=("the plugin (build/default/plugin/libplimo.so)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "The demo account cannot be played yet; missing: ${missing[*]}."
  echo "Nothing is sent to the companion until then."
else
  echo "Playing the demo account in the simulated game client (game time twenty times as fast)..."
  $bin/sim/acsim --scenario sim/scenarios/demo.json --plugin $bin/plugin/libplimo.so --plugin-folder "$run/plugin" \
    --speed 20 --quiet --snapshot-dir "$run"
  [ -f "$run/demo-scene.png" ] && echo "A picture of the first character's scene with its markers and HUD: $run/demo-scene.png"
fi

# The embedded database belongs to one process at a time: the companion stops (storing what is queued),
# the report reads the database, and the companion starts again for the player.
stop_companion
echo "What the database holds:"
"$lodemere" --report --home "$run/home" | sed 's/^/  /'
mv "$run/lodemere.log" "$run/lodemere.demo.log"
start_companion
echo "The companion is running (pid $(cat "$run/lodemere.pid"), log $run/lodemere.log); stop it with: kill $(cat "$run/lodemere.pid")"
