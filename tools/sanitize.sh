#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build/asan and runs
# the whole test suite there (unit tests, fuzz-seed replays, integration tests with the modules).
# Extra arguments go to CTest, e.g. `tools/sanitize.sh -R StateBlock`. ZEP2_JOBS sets the build
# and test parallelism. Exits non-zero when a test fails, a sanitizer reports anything, or a
# process of the run outlives it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/asan"
jobs=${ZEP2_JOBS:-$(nproc)}
# Ninja schedules a clean build better than make (build folders made before keep theirs).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP2_ASAN=ON -DZEP2_TESTS=ON "${launcher[@]}"
cmake --build "$build" -j "$jobs"

# The first report of either sanitizer ends the test that made it, with its stack printed. (The
# test executable adds allocator_may_return_null itself: tests/support/SanitizerOptions.cpp.)
# Known findings in third-party code are listed, narrowly, in tools/ubsan-suppressions.txt and
# tools/lsan-suppressions.txt.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1 detect_leaks=1 detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1 print_stacktrace=1 suppressions=$root/tools/ubsan-suppressions.txt}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tools/lsan-suppressions.txt print_suppressions=0}"

cd "$build"
# -noreset: see test.sh.
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs" "$@" || status=$?

# No process of the run may outlive it: a child forked by a test binary or a loaded module that
# never reached exec (under the sanitizers' allocator a forked child can spin forever) runs the
# binary's own image. Such processes are listed, ended, and fail the run.
left=()
for exe in /proc/[0-9]*/exe; do
    target=$(readlink "$exe" 2>/dev/null) || continue
    case "$target" in
        "$build"/*) pid=${exe#/proc/}; left+=("${pid%/exe}") ;;
    esac
done
if [ ${#left[@]} -gt 0 ]; then
    echo "Processes of the run still running after it:" >&2
    ps -o pid,ppid,etime,args -p "$(IFS=,; echo "${left[*]}")" >&2 || true
    kill -9 "${left[@]}" 2>/dev/null || true
    status=1
fi
exit $status
