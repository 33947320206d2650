#!/usr/bin/env bash
# Builds and runs the whole test suite headless (Xvfb stands in for a display): the Linux build's
# suites, then the Windows build's under Wine (LANTERN_WINDOWS=0 leaves the Windows build out).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${LANTERN_JOBS:-$(nproc)}"

# The benchmarks are not run here: leaving them out saves their build.
LANTERN_BENCH="${LANTERN_BENCH:-0}" bash tools/build.sh
linux=0
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure --parallel "$jobs" || linux=$?

windows=0
if [ "${LANTERN_WINDOWS:-1}" != 0 ]; then
    bash tools/build-windows.sh
    source tools/wine-env.sh
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build-windows --output-on-failure --parallel "$jobs" || windows=$?
fi

[ "$linux" -eq 0 ] || echo "Linux tests failed" >&2
[ "$windows" -eq 0 ] || echo "Windows tests (under Wine) failed" >&2
[ "$linux" -eq 0 ] && [ "$windows" -eq 0 ]
