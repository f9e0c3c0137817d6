#!/usr/bin/env bash
# Installs what is missing, builds the library and the tests and runs every test; then does the
# same for the Windows modules (cross-built, tested under Wine). ZEP2_WINDOWS=0 skips Windows (a
# quicker run while working on Linux-only code). Extra arguments go to the Linux CTest run.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

windows=${ZEP2_WINDOWS:-1}
if [ "$windows" != 0 ]; then
    ./tools/install-packages.sh tools/windows/packages.txt
else
    ./tools/install-packages.sh
fi

build="$root/build/test"
# Ninja schedules a clean build better than make (build folders made before keep theirs).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
jobs=${ZEP2_JOBS:-$(nproc)}

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DZEP2_TESTS=ON
cmake --build "$build" -j "$jobs"

# Tests that open windows need a display; one virtual server serves the whole run. -noreset: a
# bare server resets whenever its last client leaves and then drops the clients still setting up
# their connection, which can meet a test process as it starts.
(cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs" "$@")

# The 64-bit Windows modules: MinGW-w64 cross-build, integration tests under Wine.
if [ "$windows" != 0 ]; then
    ZEP2_WIN_BUILD="$root/build/windows" "$root/tools/windows/build.sh"
fi
