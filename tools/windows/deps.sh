#!/usr/bin/env bash
# Cross-builds, once, the static libraries the Windows modules link (the codecs Debian's JUCE
# leaves out, the resampler and MP3 decoding, GoogleTest) from Debian's source packages into a
# sysroot:
#   tools/windows/deps.sh <build folder>     -> <build folder>/sysroot
# Sources come through a private apt configuration in the build folder whose source entries are
# derived from this machine's own Debian apt sources, so the system's apt set-up stays untouched.
# Each library is built once; delete <build folder>/sysroot to start again.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:?usage: deps.sh <build folder>}")
sysroot="$build/sysroot"
work="$build/deps"
jobs=${ZEP2_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"

mkdir -p "$sysroot/lib/pkgconfig" "$sysroot/include" "$work"

log() { echo "[windows deps] $*" >&2; }

# ---- private apt configuration -----------------------------------------------------------------
aptdir="$work/apt"
apt_private() {
    local tool=$1; shift
    "$tool" -o Dir::Etc::sourcelist="$aptdir/sources.list" \
            -o Dir::Etc::sourceparts="$aptdir/sources.list.d" \
            -o Dir::State::Lists="$aptdir/lists" \
            -o Dir::Cache="$aptdir/cache" \
            -o Dir::Cache::pkgcache="" -o Dir::Cache::srcpkgcache="" \
            -o APT::Sandbox::User=root \
            "$@"
}

prepare_apt() {
    [ -f "$aptdir/ready" ] && return
    mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
    : > "$aptdir/sources.list"
    # Source entries for every binary entry of Debian's own archive this machine uses.
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg entries
    entries=$(apt-get indextargets --format '$(ORIGIN) $(REPO_URI) $(RELEASE) $(COMPONENT) $(TARGET_OF)' |
              awk '$1 == "Debian" && $5 == "deb" { print $2, $3, $4 }' | sort -u)
    if [ -z "$entries" ]; then
        echo "No Debian archive among this machine's apt sources (run apt-get update first?)" >&2
        exit 1
    fi
    while read -r uri suite component; do
        {
            echo "Types: deb-src"
            echo "URIs: $uri"
            echo "Suites: $suite"
            echo "Components: $component"
            [ -f "$keyring" ] && echo "Signed-By: $keyring"
            echo
        } >> "$aptdir/sources.list.d/debian-src.sources"
    done <<< "$entries"
    log "source entries: $(echo "$entries" | tr '\n' ';')"
    apt_private apt-get update -qq
    touch "$aptdir/ready"
}

# Unpacks Debian's source package $1 into $work/src/$1 (once) and prints the source tree.
fetch_source() {
    local pkg=$1 dest="$work/src/$1"
    if [ ! -f "$dest/.unpacked" ]; then
        prepare_apt
        # The newest version first; a mirror that lacks it may still hold an older one.
        local version ok=
        for version in $(apt_private apt-cache showsrc "$pkg" 2>/dev/null | awk '/^Version:/ { print $2 }' |
                         sort -r -V -u); do
            rm -rf "$dest" && mkdir -p "$dest"
            if (cd "$dest" && apt_private apt-get source -qq "$pkg=$version" >/dev/null 2>>"$work/apt-source-$pkg.log"); then
                ok=1 && break
            fi
        done
        [ -n "$ok" ] || { cat "$work/apt-source-$pkg.log" >&2; echo "No source of $pkg could be fetched" >&2; exit 1; }
        touch "$dest/.unpacked"
    fi
    find "$dest" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

launcher=()
command -v ccache >/dev/null &&
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Configures, builds and installs a CMake project for Windows into the sysroot.
cmake_install() {
    local name=$1 src=$2; shift 2
    local bdir="$work/build/$name"
    rm -rf "$bdir" && mkdir -p "$bdir"
    cmake -S "$src" -B "$bdir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${launcher[@]}" \
        -DZEP2_WIN_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$sysroot" -DCMAKE_INSTALL_LIBDIR=lib \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" > "$bdir.log" 2>&1 &&
    cmake --build "$bdir" -j "$jobs" >> "$bdir.log" 2>&1 &&
    cmake --install "$bdir" >> "$bdir.log" 2>&1 || { tail -n 40 "$bdir.log" >&2; exit 1; }
}

built() { [ -f "$sysroot/.built-$1" ]; }
done_with() { touch "$sysroot/.built-$1"; log "$1 done"; }

# ---- the libraries -----------------------------------------------------------------------------
# Debian's source package of each library that is built from source.
declare -A sources=([ogg]=libogg [vorbis]=libvorbis [flac]=flac [png]=libpng1.6
                    [jpeg]=libjpeg-turbo [soxr]=libsoxr [mpg123]=mpg123)

# zlib comes ready-made from Debian (libz-mingw-w64-dev); pkg-config needs a description of it.
build_zlib() {
    mingw=/usr/$host
    [ -f "$mingw/lib/libz.a" ] || { echo "libz-mingw-w64-dev is missing" >&2; exit 1; }
    cat > "$sysroot/lib/pkgconfig/zlib.pc" <<EOF
Name: zlib
Description: zlib compression library (Debian's MinGW-w64 build)
Version: 1.2
Libs: -L$mingw/lib -lz
Cflags: -I$mingw/include
EOF
    done_with zlib
}

build_ogg() {
    local src; src=$(fetch_source "${sources[ogg]}")
    cmake_install ogg "$src" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
    done_with ogg
}

build_vorbis() {
    local src; src=$(fetch_source "${sources[vorbis]}")
    cmake_install vorbis "$src" -DCMAKE_PREFIX_PATH="$sysroot" -DBUILD_TESTING=OFF
    done_with vorbis
}

build_flac() {
    local src; src=$(fetch_source "${sources[flac]}")
    cmake_install flac "$src" -DCMAKE_PREFIX_PATH="$sysroot" -DBUILD_CXXLIBS=OFF \
        -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
        -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
    # A static libFLAC must not be declared as imported from a DLL.
    grep -q FLAC__NO_DLL "$sysroot/lib/pkgconfig/flac.pc" ||
        sed -i 's/^Cflags:\(.*\)$/Cflags:\1 -DFLAC__NO_DLL/' "$sysroot/lib/pkgconfig/flac.pc"
    done_with flac
}

build_png() {
    local src; src=$(fetch_source "${sources[png]}")
    cmake_install png "$src" -DCMAKE_PREFIX_PATH="$sysroot" \
        -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    done_with png
}

build_jpeg() {
    local src; src=$(fetch_source "${sources[jpeg]}")
    # (Its install directories resolve a relative library folder against the source tree.)
    cmake_install jpeg "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DCMAKE_INSTALL_LIBDIR="$sysroot/lib"
    # JUCE's JPEG loader includes the library's internal header as well, and includes the
    # headers inside a namespace of its own after windows.h: `boolean` must be declared there
    # too, not skipped because windows.h declared it at global scope (the type is the same).
    cp "$src/jpegint.h" "$sysroot/include/"
    perl -0pi -e 's/#ifndef __RPCNDR_H__[^\n]*\n(typedef unsigned char boolean;)\n#endif/$1/' \
        "$sysroot/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$sysroot/include/jconfig.h" ||
        { echo "jconfig.h: the boolean declaration was not found" >&2; exit 1; }
    done_with jpeg
}

build_soxr() {
    local src; src=$(fetch_source "${sources[soxr]}")
    cmake_install soxr "$src" -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DBUILD_TESTS=OFF \
        -DBUILD_EXAMPLES=OFF -DWITH_AVFFT=OFF
    # Its build writes no pkg-config file for Windows.
    cat > "$sysroot/lib/pkgconfig/soxr.pc" <<EOF
Name: soxr
Description: High quality, one-dimensional sample-rate conversion library
Version: $(sed -n 's/^Version: //p' "$src/../"*.dsc | head -n 1)
Libs: -L$sysroot/lib -lsoxr
Cflags: -I$sysroot/include
EOF
    done_with soxr
}

build_mpg123() {
    local src; src=$(fetch_source "${sources[mpg123]}")
    cmake_install mpg123 "$src/ports/cmake" -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF \
        -DBUILD_LIBSYN123=OFF
    # Its file reader uses the shell's path functions; the CMake port leaves them out.
    sed -i 's/^Libs.private:.*$/& -lshlwapi/' "$sysroot/lib/pkgconfig/libmpg123.pc"
    done_with mpg123
}

# GoogleTest from the sources Debian installs with libgtest-dev.
build_gtest() {
    [ -d /usr/src/googletest ] || { echo "libgtest-dev is missing" >&2; exit 1; }
    cmake_install gtest /usr/src/googletest -Dgtest_disable_pthreads=OFF -DINSTALL_GTEST=ON \
        -DBUILD_GMOCK=OFF
    done_with gtest
}

# ---- building them -----------------------------------------------------------------------------
# Sources first, one after another (one apt configuration); then the builds side by side, since
# much of each is a configure step on one core. Vorbis and FLAC need Ogg.
needed=()
for lib in zlib ogg vorbis flac png jpeg soxr mpg123 gtest; do
    built "$lib" || needed+=("$lib")
done
for lib in "${needed[@]}"; do
    if [ -n "${sources[$lib]:-}" ]; then fetch_source "${sources[$lib]}" >/dev/null; fi
done

lanes=${ZEP2_DEP_LANES:-3}
# (Plain commands, no && or || lists: a failing step must stop its build under set -e.)
build_if_needed() {
    if built "$1"; then return 0; fi
    "build_$1"
}
ogg_and_users() {
    build_if_needed ogg
    build_if_needed flac
    build_if_needed vorbis
}
start() {
    while [ "$(jobs -rp | wc -l)" -ge "$lanes" ]; do wait -n || true; done
    "$@" &
}
build_if_needed zlib
start ogg_and_users
for lib in mpg123 png jpeg gtest soxr; do
    start build_if_needed "$lib"
done
wait
# A failed build has printed its log's tail; its library has no "built" mark.
for lib in "${needed[@]}"; do
    built "$lib" || { echo "Building $lib for Windows failed" >&2; exit 1; }
done

log "sysroot ready: $sysroot"
