#!/usr/bin/env bash
# Builds and runs the benchmarks (Release). Extra arguments go to the benchmark executable,
# e.g. ./bench.sh --benchmark_filter=RealPair
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

./tools/install-packages.sh tools/packages-bench.txt

build="$root/build/bench"
# Ninja schedules a clean build better than make (build folders made before keep theirs).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DZEP2_BENCH=ON -DZEP2_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target zep2_bench

"$build/bench/zep2_bench" "$@"
