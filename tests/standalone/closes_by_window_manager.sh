#!/usr/bin/env bash
# Closes the program the window manager's way (Alt+F4 under openbox) and expects what its own close
# does: a clean exit with its state saved. The program starts on a fresh display before the window
# manager, as it may when both start together on a busy machine: the window manager's atoms do not
# exist yet when the program connects, and a window that does not say it takes WM_DELETE_WINDOW is
# closed by cutting its connection. Runs under a display of its own:
# xvfb-run -a closes_by_window_manager.sh PROGRAM
set -u
program="$1"
source "$(dirname "$0")/../support/program.sh"
: "${DISPLAY:?needs a display of its own (run under xvfb-run)}"

program_private_home
settings="$home/settings"
file="$settings/Lantern.settings"
mkdir -p "$settings"

HOME="$home" XDG_CONFIG_HOME="$home/.config" WICKER_SETTINGS_HOME="$settings" "$program" > "$log" 2>&1 &
pid=$!
program_wait_for_shown_window 300

trap 'kill ${wm:-} 2>/dev/null; rm -rf "$home"' EXIT
program_start_window_manager

# Openbox's Alt+F4 closes the window it has given the focus, and a window manager just started has
# given it none: until it names the program's window active, a key closes nothing. It is asked
# again on each look, as a request it got before it was ready may have gone unanswered.
active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$((window))" ] && return 0
    xdotool windowactivate "$window" 2>/dev/null
    return 1
}
# The program has taken the close once its window is gone from the display, or it has ended.
closing() {
    ! kill -0 "$pid" 2>/dev/null || ! xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'
}
# Should a press still go astray, the window stays: press again, three times at most. A press that
# reaches a program slow to close only asks again for the close it is making.
for press in 1 2 3; do
    program_wait_until 300 "its window was active" eval 'closing || active' \
        || program_fail "the window manager never made the program's window active"
    closing && break
    xdotool key alt+F4
    for _ in $(seq 1 50); do
        closing && break 2
        sleep 0.2
    done
    echo "Alt+F4 ($press) left the window open for 10 s"
done

program_wait_for_exit 600 "the program did not quit when the window manager closed it"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$log"; exit 1; }
program_expect_keys "$file" 'name="filterState"' 'name="windowX"' 'name="audioSetup"'
echo "the window manager's close saved the state and the program quit cleanly"
