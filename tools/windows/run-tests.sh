#!/usr/bin/env bash
# Runs the cross build's tests under Wine:  run-tests.sh <cmake build folder> [ctest arguments]
# One Wine prefix (made on first use) and one wine server serve the whole run; the test script
# starts this under a virtual X server, which Wine needs for the tests that open windows.
#   run-tests.sh --prefix-only <build folder>   makes the prefix and stops.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix_only=0
if [ "${1:-}" = "--prefix-only" ]; then
    prefix_only=1
    shift
fi
project=$(realpath "${1:?usage: run-tests.sh [--prefix-only] <build folder> [ctest args]}")
shift
prefix=$(sed -n 's/^ZEP2_WINEPREFIX:PATH=//p' "$project/CMakeCache.txt")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$prefix/system.reg" ]; then
    echo "Making the Wine prefix $prefix"
    "$here/wine-run.sh" "$prefix" wineboot --init >/dev/null 2>&1 || true
    wineserver -w
fi
[ "$prefix_only" = 0 ] || exit 0

# A persistent server for the run: each test process starts in a fraction of a second. Wine's
# own service processes start with the first program and stay with the server; they are started
# here, away from ctest's output pipes, which they would otherwise hold open until a timeout.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
"$here/wine-run.sh" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1 || true

cd "$project"
ctest --output-on-failure "$@"
