#!/usr/bin/env bash
# Starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."
exec "build/Lantern_artefacts/Release/Standalone/Lantern" "$@"
