#!/usr/bin/env bash
# Builds and runs the benchmarks (Release). Extra arguments go to the benchmark executable,
# e.g. ./bench.sh --benchmark_filter=RealPair
#
# The whole run is pinned to one core (taskset), so that the helper threads of the reference
# convolvers share the core with the thread that calls them, as in a host, and the CPU times
# compare like for like. ZEP2_BENCH_CPU picks the core (default: the last one); ZEP2_JOBS the
# build's parallelism (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

./tools/install-packages.sh tools/packages-bench.txt

build="$root/build/bench"
# Ninja schedules a clean build better than make (build folders made before keep theirs).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
jobs=${ZEP2_JOBS:-$(nproc)}
cpu=${ZEP2_BENCH_CPU:-$(( $(nproc) - 1 ))}

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DZEP2_BENCH=ON -DZEP2_TESTS=OFF
cmake --build "$build" -j "$jobs" --target zep2_bench

taskset -c "$cpu" "$build/bench/zep2_bench" "$@"
