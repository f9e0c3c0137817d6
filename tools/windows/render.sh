#!/usr/bin/env bash
# Renders a WAV file through the Windows VST3 module under Wine, with the cross-built render host
# (build first with tools/windows/build.sh):
#   tools/windows/render.sh [input.wav] [output.wav] [zep2-render options, e.g. --block 512]
# Without an input, the cross-built generator writes the short test signal first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${ZEP2_WIN_BUILD:-$root/build/windows}")
project="$build/project"
prefix=$(sed -n 's/^ZEP2_WINEPREFIX:PATH=//p' "$project/CMakeCache.txt")
vst3="$project/zep2_artefacts/Release/VST3/ZEP2 Processor.vst3"

input="${1:-}"
output=$(realpath -m "${2:-$build/zep2-output.wav}")
shift $(( $# < 2 ? $# : 2 ))
if [ -z "$input" ]; then
    input="$build/zep2-test-signal.wav"
    "$here/wine-run.sh" "$prefix" "$project/tools/zep2-testsignal.exe" "$input" 48000 >/dev/null
    echo "Generated test signal: $input"
fi
input=$(realpath "$input")

"$here/wine-run.sh" "$prefix" "$project/tools/zep2-render.exe" "$vst3" "$input" "$output" "$@"
echo "Rendered through the Windows VST3 module (Wine) into: $output"
