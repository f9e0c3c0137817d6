#!/bin/sh
# Runs a Windows executable under Wine in a prefix of the build's own, quietly, with no display
# needed for processing:  wine-run.sh <prefix folder> <program.exe> [arguments...]
# The prefix is made on first use. CMake uses this as the emulator of the cross build (tests,
# test discovery).
prefix=${1:?usage: wine-run.sh <prefix> <program> [args]}
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts when the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
exec "$wine" "$@"
