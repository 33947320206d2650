#!/usr/bin/env bash
# Installs everything Lantern's build, tests and benchmarks need on Debian 12, for Linux and for the
# Windows cross-build, and builds the Windows libraries into build-windows/deps. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    juce-modules-source cmake ninja-build g++ ccache pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev googletest
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl1-mesa-dev
    xvfb xauth x11-utils fonts-inter fonts-jetbrains-mono woff2 python3
    # Windows: the cross compiler, its zlib, Wine to run the tests, and what building Debian's
    # source packages of libjpeg and libpng needs.
    g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 dpkg-dev xz-utils
    # Screenshots of the program's pages (tools/shoot-pages-wine.sh): a window manager, clicks, captures.
    openbox xdotool imagemagick
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

updated=0
if ((${#missing[@]})); then
    $sudo apt-get update
    updated=1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Debian's JUCE leaves out its bundled libjpeg and libpng, so the Windows build needs them built
# for the target; their Debian source packages are the sources.
deps=build-windows/deps
prefix="$PWD/$deps/prefix"
stamp="$deps/.built-v1"
if [ ! -f "$stamp" ]; then
    if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
            'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' \
            | $sudo tee /etc/apt/sources.list.d/lantern-bookworm-src.sources >/dev/null
        updated=0
    fi
    ((updated)) || $sudo apt-get update

    rm -rf "$deps"
    mkdir -p "$deps/src"
    (cd "$deps/src" && apt-get source --only-source libjpeg-turbo libpng1.6)

    toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
    build_dep() {
        local name=$1 src=$2
        shift 2
        cmake -S "$src" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLANTERN_WINDOWS_PREFIX="$prefix" \
            -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
        cmake --build "$deps/build/$name" --parallel "${LANTERN_JOBS:-$(nproc)}"
        cmake --install "$deps/build/$name"
    }
    build_dep jpeg "$(ls -d "$deps"/src/libjpeg-turbo-*/)" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JPEG8=OFF
    # JUCE reads libjpeg's internal header too, which Debian's package installs and the upstream
    # build does not.
    cp "$(ls -d "$deps"/src/libjpeg-turbo-*/)"jpegint.h "$prefix/include/"
    build_dep png "$(ls -d "$deps"/src/libpng1.6-*/)" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
    build_dep gtest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON

    # JUCE reads jpeglib.h inside a namespace of its own, where windows.h's boolean is not seen
    # unless jconfig.h names it.
    printf '\n#ifdef _WIN32\n#ifndef HAVE_BOOLEAN\n#define HAVE_BOOLEAN\n#endif\ntypedef unsigned char boolean;\n#endif\n' \
        >> "$prefix/include/jconfig.h"

    rm -rf "$deps/src" "$deps/build"
    touch "$stamp"
fi
