#!/usr/bin/env bash
# Installs what is missing, builds the VST3 and VST2 modules (Release), installs them for the
# user (~/.vst3, ~/.vst) and renders audio through the VST3 module.
#   ./run.sh [input.wav] [output.wav]
#   ./run.sh --windows [input.wav] [output.wav]   (cross-builds the Windows modules and renders
#                                                  through the Windows VST3 module under Wine)
# Without an input, a short test signal (clicks, a sweep, noise bursts) is generated.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

if [ "${1:-}" = "--windows" ]; then
    shift
    "$root/tools/windows/build.sh" --no-tests
    exec "$root/tools/windows/render.sh" "$@"
fi

./tools/install-packages.sh

build="$root/build/release"
# Ninja schedules a clean build better than make (build folders made before keep theirs).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEP2_TESTS=OFF "${launcher[@]}"
cmake --build "$build" -j "$(nproc)" --target zep2_VST3 zep2_VST zep2-render zep2-testsignal

artefacts="$build/zep2_artefacts/Release"
vst3="$artefacts/VST3/ZEP2 Processor.vst3"
vst2="$artefacts/VST/ZEP2 Processor.so"

mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/ZEP2 Processor.vst3"
cp -r "$vst3" "$HOME/.vst3/"
cp "$vst2" "$HOME/.vst/"
echo "Installed: $HOME/.vst3/ZEP2 Processor.vst3"
echo "Installed: $HOME/.vst/ZEP2 Processor.so"

input="${1:-}"
output="${2:-$root/build/zep2-output.wav}"
if [ -z "$input" ]; then
    input="$root/build/zep2-test-signal.wav"
    "$build/tools/zep2-testsignal" "$input" 48000 >/dev/null
    echo "Generated test signal: $input"
fi

"$build/tools/zep2-render" "$HOME/.vst3/ZEP2 Processor.vst3" "$input" "$output" --block 512
echo "Rendered through the VST3 module into: $output"
