#!/usr/bin/env bash
# Starts the program while a window manager holds the screen without acting on it yet (openbox
# stopped just after taking the screen, as one still starting on a busy machine is): the window
# stays unmapped until the window manager grants it, and the program must say its window is shown
# only once the window is on the display. Openbox, once it goes on, may drop the requests it held;
# the window must come on the display all the same. Runs under a display of its own:
# xvfb-run -a shown_once_on_screen.sh PROGRAM
set -u
program="$1"
source "$(dirname "$0")/../support/program.sh"
: "${DISPLAY:?needs a display of its own (run under xvfb-run)}"

program_private_home

HOME="$home" XDG_CONFIG_HOME="$home/.config" openbox > "$home/openbox.log" 2>&1 &
wm=$!
trap 'kill -CONT "$wm" 2>/dev/null; kill "$wm" 2>/dev/null; kill -9 "$pid" 2>/dev/null; rm -rf "$home"' EXIT

# Openbox announces itself on the root window once maps and resizes go through it.
pid=$wm
taken() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
program_wait_until 300 "taking the screen" taken || program_fail "openbox never took the screen"
kill -STOP "$wm"

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" > "$log" 2>&1 &
pid=$!

# The program's window carries the size the program gave it once it is placed; the window itself
# stays as it was created until the window manager grants the resize.
placed() {
    local id
    for id in $(program_window_tree | awk '/"Lantern": \(/ { print $1 }'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" || continue
        xprop -id "$id" WM_NORMAL_HINTS 2>/dev/null | awk '/user specified size:/ && $4 > 900 { found = 1 } END { exit ! found }' && return 0
    done
    return 1
}
program_wait_until 300 "placing its window" placed || program_fail "the program never placed its window"

# Whatever the program says while the window manager holds the window must hold on the display.
if program_wait_until 25 "saying its window was shown" grep -qs '^window shown at ' "$log"; then
    program_shown_window \
        || program_fail "the program said its window was shown while the window manager still held it back"
fi

kill -CONT "$wm"
program_wait_for_shown_window 300
kill -INT "$pid"
program_wait_for_exit 600 "the program did not quit after an interrupt"
echo "the program said its window was shown once the window manager had put it on the display"
