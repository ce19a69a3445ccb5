#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from this build, unpacked into a temporary root, and
# its installed programs run from there: lodemere --version, lodemere without a display, lodemere --headless
# on a temporary home until it receives, and the installed acsim with the installed plugin on a small
# scenario whose items the companion stores.
#   package_test.sh BUILD_DIR SCENARIO
set -euo pipefail
build=$1
scenario=$2
work=$(mktemp -d)
companion_pid=""
cleanup() {
  if [ -n "$companion_pid" ] && kill -0 "$companion_pid" 2>/dev/null; then
    kill -TERM "$companion_pid"; wait "$companion_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.txt" 2>&1 || { cat "$work/cpack.txt"; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends | grep -q firebird3.0-server-core || fail "the package does not depend on the embedded engine"
dpkg -x "$deb" "$work/root"
root=$work/root/usr
for f in bin/lodemere bin/acsim lib/plimo/libplimo.so share/plimo/Dat/RankTitles.xml share/applications/lodemere.desktop \
         share/icons/hicolor/scalable/apps/lodemere.svg; do
  [ -e "$root/$f" ] || fail "the package lacks /usr/$f"
done

version=$("$root/bin/lodemere" --version)
[[ $version =~ ^lodemere\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "lodemere --version printed: $version"
echo "$version"
[[ $("$root/bin/acsim" --version) == acsim\ * ]] || fail "acsim --version"
[[ $("$root/bin/lodemere" --help) == *--headless* ]] || fail "lodemere --help does not list --headless"

# Without a display the window cannot open: one line naming --headless, and a non-zero exit.
set +e
nodisplay=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/lodemere" --home "$work/nohome" 2>&1)
rc=$?
set -e
[ $rc -ne 0 ] || fail "lodemere without a display exited with 0"
[ "$(printf '%s\n' "$nodisplay" | wc -l)" -eq 1 ] || fail "lodemere without a display printed more than one line: $nodisplay"
[[ $nodisplay == *--headless* ]] || fail "lodemere without a display did not name --headless: $nodisplay"

export LODEMERE_RUNTIME_DIR=$work/runtime FIREBIRD_LOCK=$work/fblock FIREBIRD_TMP=$work/fbtmp
mkdir -p "$LODEMERE_RUNTIME_DIR" "$FIREBIRD_LOCK" "$FIREBIRD_TMP"
chmod 700 "$LODEMERE_RUNTIME_DIR"
"$root/bin/lodemere" --headless --home "$work/home" >"$work/lodemere.txt" 2>&1 &
companion_pid=$!
for _ in $(seq 1 240); do
  grep -q 'is receiving' "$work/lodemere.txt" && break
  kill -0 "$companion_pid" 2>/dev/null || { cat "$work/lodemere.txt"; fail "the installed companion stopped"; }
  sleep 0.5
done
grep -q 'is receiving' "$work/lodemere.txt" || { cat "$work/lodemere.txt"; fail "the installed companion did not start receiving"; }

"$root/bin/acsim" --scenario "$scenario" --plugin "$root/lib/plimo/libplimo.so" --plugin-folder "$work/plugin" \
  --speed 20 --quiet >"$work/acsim.txt" 2>&1 || { cat "$work/acsim.txt"; fail "the installed acsim"; }
[ -f "$work/plugin/Dat/RankTitles.xml" ] || fail "the plugin did not take its shipped files from /usr/share/plimo"

# The companion stores what it has queued before it stops; then the report reads the database.
kill -TERM "$companion_pid"
wait "$companion_pid" || fail "the companion did not stop cleanly"
companion_pid=""
report=$("$root/bin/lodemere" --report --home "$work/home")
echo "$report"
count=$(printf '%s\n' "$report" | sed -n 's/.*Frostfell-Pia[^:]*: \([0-9]\+\) items.*/\1/p')
[ -n "$count" ] && [ "$count" -ge 7 ] || fail "the companion did not store Pia's items"
echo "PASS"
