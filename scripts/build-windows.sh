#!/usr/bin/env bash
# Cross-builds Crumbotron for 64-bit Windows with MinGW-w64 and packs it:
#
#   scripts/build-windows.sh [--test]
#
# Into build-windows/ (or the folder $CRUMBOTRON_WINDOWS_BUILD names):
# Crumbotron.vst3, Crumbotron.exe, crumbotron-render.exe,
# Crumbotron-VERSION-win64-setup.exe (the installer) and Crumbotron-VERSION-win64.zip.
# Every program needs only Windows' own DLLs. --test then runs the Windows
# tests under Wine; they compare with the Linux build in build/ (scripts/test.sh
# builds it first).
#
# The static codec libraries JUCE's image loaders need (libpng, libjpeg) are
# built once from Debian's source packages into a prefix outside the tree:
# $CRUMBOTRON_WINDOWS_CODECS, by default ~/.cache/crumbotron/mingw-w64-codecs.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=no
case "${1:-}" in
    --test) run_tests=yes ;;
    "") ;;
    *) echo "build-windows.sh: unknown option $1" >&2; exit 2 ;;
esac

scripts/setup-debian.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev nsis zip \
    wine wine64 libgl1 xvfb xdotool x11-utils imagemagick python3

build="${CRUMBOTRON_WINDOWS_BUILD:-build-windows}"
toolchain="$PWD/cmake/MinGW-w64.cmake"
codecs="${CRUMBOTRON_WINDOWS_CODECS:-${XDG_CACHE_HOME:-$HOME/.cache}/crumbotron/mingw-w64-codecs}"
jobs="$(nproc)"

# Debian's sources of the two libraries, through a source list of our own
# so the machine's apt set-up stays as it is.
fetch_sources() {
    local work="$1"
    mkdir -p "$work/lists/partial" "$work/parts" "$work/cache/archives/partial" "$work/src"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
        > "$work/sources.list"
    local apt_options=(-q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts"
                       -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root)
    apt-get "${apt_options[@]}" update
    (cd "$work/src" && apt-get "${apt_options[@]}" source libpng1.6 libjpeg-turbo)
}

build_codecs() {
    local work="$codecs.work"
    rm -rf "$work" "$codecs"
    fetch_sources "$work"
    # libjpeg-turbo refuses its Windows default install prefix (c:/...) here.
    local cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/prefix")

    cmake -S "$work"/src/libjpeg-turbo-*/ -B "$work/jpeg" "${cross[@]}" \
        -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    cmake --build "$work/jpeg" -j"$jobs" --target jpeg-static

    cmake -S "$work"/src/libpng1.6-*/ -B "$work/png" "${cross[@]}" \
        -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
    cmake --build "$work/png" -j"$jobs" --target png_static

    mkdir -p "$work/prefix/include" "$work/prefix/lib"
    cp "$work/jpeg/libjpeg.a" "$work/png/libpng16.a" "$work/prefix/lib/"
    cp "$work/jpeg/jconfig.h" "$work/prefix/include/"
    # JUCE reads JPEGs with the library's internals in view, so jpegint.h too.
    (cd "$work"/src/libjpeg-turbo-*/ && cp jpeglib.h jmorecfg.h jerror.h jpegint.h "$work/prefix/include/")
    (cd "$work"/src/libpng1.6-*/ && cp png.h pngconf.h "$work/prefix/include/")
    cp "$work/png/pnglibconf.h" "$work/prefix/include/"
    # JUCE includes jpeglib.h inside a namespace of its own, after windows.h
    # has declared a global 'boolean' (unsigned char, as the library was
    # built with). The library's header then declares none in that namespace,
    # where JUCE looks for it: declare it there always, as the same type.
    sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1|' "$work/prefix/include/jconfig.h"
    grep -q '^#if 1' "$work/prefix/include/jconfig.h"

    mv "$work/prefix" "$codecs"
    rm -rf "$work"
}

[ -f "$codecs/lib/libpng16.a" ] || build_codecs

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCRUMBOTRON_WINDOWS_PREFIX="$codecs" -DCRUMBOTRON_BUILD_TESTS=OFF -DCRUMBOTRON_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j"$jobs"

if [ "$run_tests" = yes ]; then
    ctest --test-dir "$build" --output-on-failure -j"$jobs"
fi
