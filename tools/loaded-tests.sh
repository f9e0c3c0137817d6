#!/usr/bin/env bash
# Runs the test suite round after round on a machine kept busy, to find tests that pass only when
# the scheduler is kind: a CPU hog (stress-ng) runs on every core while CTest runs twice as many
# tests as there are cores. Not part of ./test.sh.
#   tools/loaded-tests.sh [--rounds N] [--wine-rounds M] [ctest arguments...]
# --rounds: rounds of the Linux suite (default 10; 0 skips it). --wine-rounds: rounds of the
# Windows integration tests under Wine (default 0; cross-built first, as tools/windows/build.sh
# does). Builds build/test (and build/windows) first, without the hog; ZEP2_JOBS sets the build
# parallelism. Each round's output goes to build/loaded/<suite>-<round>.log. Exits non-zero when
# any round had a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

rounds=10 wine_rounds=0
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=${2:?}; shift 2 ;;
        --wine-rounds) wine_rounds=${2:?}; shift 2 ;;
        *) break ;;
    esac
done

cores=$(nproc)
jobs=${ZEP2_JOBS:-$cores}
test_jobs=$((2 * cores))
logs="$root/build/loaded"
mkdir -p "$logs"

lists=(tools/packages-loaded.txt)
[ "$wine_rounds" -gt 0 ] && lists+=(tools/windows/packages.txt)
./tools/install-packages.sh "${lists[@]}"

# The builds, as ./test.sh and tools/windows/build.sh make them (up-to-date builds are reused).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ "$rounds" -gt 0 ]; then
    cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DZEP2_TESTS=ON
    cmake --build build/test -j "$jobs"
fi
win_project="$root/build/windows/project"
if [ "$wine_rounds" -gt 0 ]; then
    ZEP2_WIN_BUILD="$root/build/windows" tools/windows/build.sh --no-tests
    cmake --build "$win_project" -j "$jobs" --target zep2_integration_tests
    # The Wine prefix is made once, before the load.
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" tools/windows/run-tests.sh --prefix-only "$win_project"
fi

# The hog runs only while tests run, and never outlives this script.
hog_pid=
stop_hog()
{
    if [ -n "$hog_pid" ]; then
        kill "$hog_pid" 2>/dev/null || true
        wait "$hog_pid" 2>/dev/null || true
        hog_pid=
    fi
}
trap stop_hog EXIT
trap 'exit 130' INT TERM
stress-ng --cpu "$cores" --quiet &
hog_pid=$!

failed_rounds=0
summary=()

# One round: runs ctest through the given command, prints its result line and the tests that
# failed or were skipped.
run_round()
{
    local name=$1 round=$2
    shift 2
    local log="$logs/$name-$round.log" status=0
    local start=$SECONDS
    "$@" >"$log" 2>&1 || status=$?
    local result
    result=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
    echo "[$name $round] ${result:-no result line (exit $status)} in $((SECONDS - start)) s"
    sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
    sed -n '/The following tests did not run:/,/^$/p' "$log" | grep -E '^\s+[0-9]+ - ' | sed 's/^\s*/  not run: /' || true
    if [ "$status" != 0 ]; then
        failed_rounds=$((failed_rounds + 1))
        summary+=("$name $round: $(sed -n '/The following tests FAILED:/,$p' "$log" | grep -cE '^\s+[0-9]+ - ' || true) failed ($log)")
    fi
}

# -noreset: see test.sh.
linux_suite() { (cd build/test && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure "$@"); }

for ((i = 1; i <= rounds; ++i)); do
    run_round linux "$i" linux_suite -j "$test_jobs" "$@"
done

for ((i = 1; i <= wine_rounds; ++i)); do
    run_round wine "$i" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        tools/windows/run-tests.sh "$win_project" -j "$test_jobs" "$@"
done

stop_hog
echo "Rounds with failures: $failed_rounds of $((rounds + wine_rounds))"
for line in "${summary[@]}"; do echo "  $line"; done
[ "$failed_rounds" = 0 ]
