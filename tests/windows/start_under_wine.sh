#!/usr/bin/env bash
# Starts the Windows program under Wine, waits until its window is shown with the editor drawn in it,
# then ends it. Wine gives the program a fresh settings folder of the test prefix.
set -u
wine="$1"
program="$2"
source "$(dirname "$0")/../support/program.sh"
: "${DISPLAY:?needs a display (run under xvfb-run)}"

log=$(mktemp)
trap 'rm -f "$log"' EXIT

"$wine" "$program" > "$log" 2>&1 &
pid=$!

program_wait_for_shown_window 300

kill "$pid"
wait "$pid" 2>/dev/null
echo "the window was shown with the editor drawn in it"
