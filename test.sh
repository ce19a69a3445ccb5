#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; exits non-zero on any failure.
#   ./test.sh            the default build (RelWithDebInfo), then the sanitizer build's tests
#   ./test.sh --quick    the default build only
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh

quick=0
[ "${1:-}" = "--quick" ] && quick=1

scripts/build.sh default
ctest --preset default --output-on-failure -j 2

if [ $quick -eq 0 ]; then
  scripts/build.sh asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan --output-on-failure -j 2 -LE nosan
fi
