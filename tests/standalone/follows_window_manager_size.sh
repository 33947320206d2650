#!/usr/bin/env bash
# Gives the program's window, managed by openbox, a size between the editor's sizes (as a window
# manager may) and expects the window to come back around the editor, which keeps its nearest size,
# instead of leaving a bare band beside it. Runs under a display of its own:
# xvfb-run -a -s "-screen 0 1920x1080x24" follows_window_manager_size.sh PROGRAM
set -u
program="$1"
source "$(dirname "$0")/../support/program.sh"
: "${DISPLAY:?needs a display of its own (run under xvfb-run)}"

program_private_home

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" > "$log" 2>&1 &
pid=$!
program_wait_for_shown_window 300
IFS='x+' read -r width height _ <<< "$geometry"

trap 'kill ${watcher:-} ${wm:-} 2>/dev/null; kill -9 "$pid" 2>/dev/null; rm -rf "$home"' EXIT
program_start_window_manager

# Every size the window takes, as the display reports it; listening once it hears a property set.
sizes="$home/sizes.log"
xev -id "$window" -event structure -event property > "$sizes" &
watcher=$!
listening() {
    xprop -id "$window" -f LANTERN_TEST_MARK 8s -set LANTERN_TEST_MARK here
    grep -q 'atom 0x[0-9a-f]* (LANTERN_TEST_MARK)' "$sizes"
}
program_wait_until 300 "the watcher listened" listening \
    || program_fail "the watcher of the window never started"

xdotool windowsize "$window" 1500 1000

# The window manager's size reaches the window first, then the window is back at its own.
sized_line() { grep -n "width $1, height $2,$" "$sizes" | tail -n 1 | cut -d: -f1; }
back() {
    local outside own
    outside=$(sized_line 1500 1000)
    own=$(sized_line "$width" "$height")
    [ -n "$outside" ] && [ -n "$own" ] && [ "$own" -gt "$outside" ]
}
program_wait_until 300 "its window came back" back \
    || program_fail "the window kept the window manager's 1500x1000 instead of coming back to ${width}x${height}: $(grep -o 'width [0-9]*, height [0-9]*' "$sizes" | tr '\n' ';')"
echo "given 1500x1000, the window came back to ${width}x${height}"
