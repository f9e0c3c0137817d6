#!/usr/bin/env bash
# Checks the Windows modules' PE tables: the entry points a host looks up are exported and
# nothing else is, and only Windows' own DLLs are imported (the C++ runtime is linked in
# statically).
#   check-modules.sh <artefacts folder>   (zep2_artefacts/Release of the cross build)
set -euo pipefail
artefacts=${1:?usage: check-modules.sh <artefacts folder>}
objdump=x86_64-w64-mingw32-objdump
vst3="$artefacts/VST3/ZEP2 Processor.vst3/Contents/x86_64-win/ZEP2 Processor.vst3"
vst2="$artefacts/VST/ZEP2 Processor.dll"
failed=0

check() {
    local module=$1; shift
    if [ ! -f "$module" ]; then
        echo "FAIL: missing $module"; failed=1; return
    fi
    local table
    table=$("$objdump" -p "$module")
    if ! grep -q "^Magic.*PE32+" <<< "$table"; then
        echo "FAIL: $module is not a 64-bit PE image"; failed=1
    fi
    # Export names: the lines of the name pointer table, "[ordinal] name" (not its heading).
    local exports
    exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$table" | awk '/^[[:space:]]*\[ *[0-9]+\]/ { print $NF }')
    for name in "$@"; do
        if grep -qx "$name" <<< "$exports"; then
            echo "ok: $(basename "$module") exports $name"
        else
            echo "FAIL: $(basename "$module") does not export $name"; failed=1
        fi
    done
    # Nothing but the entry points.
    local name
    while read -r name; do
        [ -z "$name" ] && continue
        if ! printf '%s\n' "$@" | grep -qx "$name"; then
            echo "FAIL: $(basename "$module") also exports $name"; failed=1
        fi
    done <<< "$exports"
    local dll
    while read -r dll; do
        case "${dll,,}" in
            libstdc++*|libgcc*|libwinpthread*|*mingw*|libpng*|libjpeg*|libflac*|libogg*|libvorbis*|libsoxr*|libmpg123*|zlib*)
                echo "FAIL: $(basename "$module") imports $dll"; failed=1 ;;
        esac
    done < <(awk '/DLL Name:/ { print $3 }' <<< "$table")
}

check "$vst3" GetPluginFactory InitDll ExitDll
check "$vst2" VSTPluginMain
exit $failed
