#!/usr/bin/env bash
# Configures and builds everything (program, plug-ins, tests, benchmarks) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Lets checkouts in sibling folders share one compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "${LANTERN_JOBS:-$(nproc)}" "$@"
