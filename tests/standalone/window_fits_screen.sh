#!/usr/bin/env bash
# Starts the standalone program on a display too small for its smallest scale (1280 x 720, what a
# 1920 x 1080 screen at 150 % offers) and expects the whole window, title bar included, on screen.
# Runs under a display of its own: xvfb-run -s "-screen 0 1280x720x24" window_fits_screen.sh PROGRAM
set -u
program="$1"
source "$(dirname "$0")/../support/program.sh"
: "${DISPLAY:?needs a display (run under xvfb-run)}"

program_private_home

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" > "$log" 2>&1 &
pid=$!

program_wait_for_shown_window 300
kill -INT "$pid"
wait "$pid" 2>/dev/null

program_expect_on_screen "$geometry"

# Fitted, not merely small: the limiting side is filled to within the rounding of a pixel.
if [ $((screen_height - height)) -gt 2 ]; then
    echo "the window is smaller than the screen allows"; exit 1
fi
