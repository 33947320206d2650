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

# WIDTHxHEIGHT+X+Y of the program's window, empty while there is none.
read_geometry() {
    geometry=$(xwininfo -root -tree 2>/dev/null | awk '/"Lantern": \("Lantern"/ { print $(NF - 1); exit }')
    [ -n "$geometry" ]
}

program_wait_for_window 300 read_geometry
program_wait_for_steady_geometry 40 0.5 read_geometry
kill -INT "$pid"
wait "$pid" 2>/dev/null

program_expect_on_screen "$geometry"

# Fitted, not merely small: the limiting side is filled to within the rounding of a pixel.
if [ $((screen_height - height)) -gt 2 ]; then
    echo "the window is smaller than the screen allows"; exit 1
fi
