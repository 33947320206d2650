#!/usr/bin/env bash
# Cross-builds the Windows program and plug-ins (and their tests, run under Wine by tools/test.sh)
# into build-windows/, with the MinGW-w64 toolchain and the libraries tools/setup.sh built there.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
# Lets the compiler cache serve sources compiled with a precompiled header.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

prefix="$PWD/build-windows/deps/prefix"
if [ ! -f build-windows/deps/.built-v1 ]; then
    echo "build-windows/deps is missing: run tools/setup.sh first" >&2
    exit 1
fi

juce_dir=$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DLANTERN_WINDOWS_PREFIX="$prefix" -DJUCE_DIR="$juce_dir" \
    -DLANTERN_BUILD_BENCH=OFF
cmake --build build-windows --parallel "${LANTERN_JOBS:-$(nproc)}" "$@"
