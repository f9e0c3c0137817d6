#!/usr/bin/env bash
# Cross-builds the 64-bit Windows modules ("ZEP2 Processor.vst3", "ZEP2 Processor.dll"), the
# render host and the tests with Debian's MinGW-w64 (Release), checks the modules' export and
# import tables, and runs the tests under Wine.
#   tools/windows/build.sh [--no-tests | --all-tests] [ctest arguments...]
# By default the modules are tested through the integration tests (the unit tests test the same
# library sources, and run natively); --all-tests also builds and runs the unit tests and the
# fuzz-seed replays under Wine; --no-tests builds only the modules and the render host.
# Build folder: $ZEP2_WIN_BUILD, by default build/windows. The static libraries the modules link
# are built from Debian's source packages once, into <build folder>/sysroot (tools/windows/deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${ZEP2_WIN_BUILD:-$root/build/windows}")
jobs=${ZEP2_JOBS:-$(nproc)}
project="$build/project"

run_tests=1 unit_tests=OFF
case "${1:-}" in
    --no-tests) run_tests=0; shift ;;
    --all-tests) unit_tests=ON; shift ;;
esac

"$root/tools/install-packages.sh" "$here/packages.txt"

start=$SECONDS
# Ninja schedules a clean build better than make (build folders made before keep theirs).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
"$here/deps.sh" "$build"
echo "[windows] dependencies ready after $((SECONDS - start)) s"

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

juce_dir=$(dirname "$(ls -d /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake | head -n 1)")
cmake -S "$root" -B "$project" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DZEP2_WIN_SYSROOT="$build/sysroot" -DJUCE_DIR="$juce_dir" -DZEP2_TESTS=ON \
    -DZEP2_UNIT_TESTS="$unit_tests"

prefix_pid=
if [ "$run_tests" = 1 ]; then
    # Making the tests' Wine prefix (once) takes a while on one core: it runs beside the build.
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$here/run-tests.sh" --prefix-only "$project" \
        > "$project/wineprefix.log" 2>&1 &
    prefix_pid=$!
fi

targets=(zep2_VST3 zep2_VST zep2-render zep2-testsignal)
[ "$run_tests" = 1 ] && targets+=(zep2_integration_tests)
[ "$unit_tests" = ON ] && targets+=(zep2_tests zep2_fuzz_replay)
cmake --build "$project" -j "$jobs" --target "${targets[@]}"
echo "[windows] built ${targets[*]} after $((SECONDS - start)) s"

"$here/check-modules.sh" "$project/zep2_artefacts/Release"

if [ "$run_tests" = 1 ]; then
    wait "$prefix_pid" || { cat "$project/wineprefix.log" >&2; exit 1; }
    # Tests that open windows need a display, under Wine as anywhere else (-noreset: see test.sh).
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$here/run-tests.sh" "$project" -j "$jobs" "$@"
    echo "[windows] tests done after $((SECONDS - start)) s"
fi
