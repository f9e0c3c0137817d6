#!/usr/bin/env bash
# Builds the test executable with ThreadSanitizer in build/tsan and runs the tests made for it:
# by default every test whose suite or test name contains "Stress", "Concurrency" or "Thread" (a
# test that drives code from more than one thread says so in its name). Pass a GoogleTest filter
# to choose others; '*' runs the whole unit suite (about 7 minutes), which must report nothing
# before a change to threads or jobs is called done. ZEP2_JOBS sets
# the build parallelism. Exits non-zero when a test fails or ThreadSanitizer reports a race.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"
jobs=${ZEP2_JOBS:-$(nproc)}
filter="${1:-*Stress*:*Concurrency*:*Thread*}"
# Ninja schedules a clean build better than make (build folders made before keep theirs).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP2_TSAN=ON -DZEP2_TESTS=ON "${launcher[@]}"
cmake --build "$build" -j "$jobs" --target zep2_tests

# halt_on_error turns the first race into a failure; the report names both stacks.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 history_size=4}"

# ThreadSanitizer cannot map its shadow memory with the kernel's full address randomisation;
# run without it where setarch allows.
run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R)
fi

cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "${run[@]}" ./tests/zep2_tests --gtest_filter="$filter"
