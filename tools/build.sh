#!/usr/bin/env bash
# Configures and builds everything (program, plug-ins, tests, benchmarks) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Lets checkouts in sibling folders share one compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
# Lets the compiler cache serve sources compiled with a precompiled header.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# LANTERN_BENCH=0 leaves the benchmarks out, for a run that only tests.
bench=ON
[ "${LANTERN_BENCH:-1}" != 0 ] || bench=OFF
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANTERN_BUILD_BENCH="$bench"
cmake --build build --parallel "${LANTERN_JOBS:-$(nproc)}" "$@"
