#!/usr/bin/env bash
# Starts the standalone program, waits until its window is shown, then interrupts it and expects a
# clean exit. Runs with a private home so that the user's settings are neither read nor written.
set -u
program="$1"
source "$(dirname "$0")/../support/program.sh"
: "${DISPLAY:?needs a display (run under xvfb-run)}"

program_private_home

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" > "$log" 2>&1 &
pid=$!

program_wait_for_shown_window 300

kill -INT "$pid"
program_wait_for_exit 600 "the program did not quit after an interrupt"

wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$log"; exit 1; }
echo "window opened and the program quit cleanly"
