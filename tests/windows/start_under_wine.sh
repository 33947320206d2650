#!/usr/bin/env bash
# Starts the Windows program under Wine, waits for its top-level window and its editor to be drawn,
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

# Wine's windows belong to its own processes, not to the one started here.
program_wait_for_window 300 program_window_titled

# The editor is built after the window appears; give it time to fail if it is going to.
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended after opening its window"; cat "$log"; exit 1
fi

kill "$pid"
wait "$pid" 2>/dev/null
echo "the window opened and the program kept running"
