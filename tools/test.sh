#!/usr/bin/env bash
# Builds and runs the whole test suite headless (Xvfb stands in for a display): the Linux build's
# suites, then the Windows build's under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${LANTERN_JOBS:-$(nproc)}"

bash tools/build.sh
linux=0
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure --parallel "$jobs" || linux=$?

bash tools/build-windows.sh
source tools/wine-env.sh
windows=0
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build-windows --output-on-failure --parallel "$jobs" || windows=$?

[ "$linux" -eq 0 ] || echo "Linux tests failed" >&2
[ "$windows" -eq 0 ] || echo "Windows tests (under Wine) failed" >&2
[ "$linux" -eq 0 ] && [ "$windows" -eq 0 ]
