# Steps shared by the tests that start the program, on Linux and under Wine. Sourced at the top;
# the functions use pid (the program, started in the background) and log (its output), which the
# caller sets.

# Gives the test a private home for the program (home), removed when the test ends, and the file
# its output goes to (log).
program_private_home() {
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    log="$home/out.log"
}

# program_wait_until TRIES WHAT COMMAND...: runs COMMAND every 0.2 s, up to TRIES times, until it
# succeeds; returns 1 if it never does. Should the program end first, the test fails, saying the
# program exited before WHAT.
program_wait_until() {
    local tries="$1" what="$2"
    shift 2
    for _ in $(seq 1 "$tries"); do
        "$@" && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the program exited before $what"; cat "$log"; exit 1
        fi
        sleep 0.2
    done
    return 1
}

# program_fail MESSAGE: kills the program and fails the test with MESSAGE and the program's output.
program_fail() {
    echo "$1"; kill -9 "$pid" 2>/dev/null; cat "$log"; exit 1
}

# The display's whole tree of windows. xwininfo gives up part way through, and fails, when a window
# of another client goes while it walks the tree, which tests side by side on one display do all
# the time: only a walk that went through counts.
program_window_tree() {
    local _ tree
    for _ in $(seq 1 100); do
        tree=$(xwininfo -root -tree 2>/dev/null) && { echo "$tree"; return 0; }
    done
    return 1
}

# Finds the program's window on the display, mapped and viewable: titled Lantern and marked with
# the program's pid (Wine marks its windows so too), since tests that run side by side share the
# display, and the window exists unmapped long before it is shown. Sets window (its id) and
# geometry (WIDTHxHEIGHT+X+Y); fails while there is none.
program_shown_window() {
    local id info tree
    tree=$(program_window_tree) || return 1
    for id in $(awk '/"Lantern": \(/ { print $1 }' <<< "$tree"); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" || continue
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q 'Map State: IsViewable' <<< "$info" || continue
        window="$id"
        geometry=$(awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
                        /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h "+" x "+" y }' <<< "$info")
        return 0
    done
    return 1
}

# program_wait_for_word_of_its_window TRIES: waits, looking TRIES times 0.2 s apart, for the
# program's word that its window is on screen and drawn ("window shown at ..." in its output);
# fails the test if it never comes.
program_wait_for_word_of_its_window() {
    program_wait_until "$1" "showing its window" grep -qs '^window shown at ' "$log" \
        || program_fail "the program never said that its window was shown"
}

# program_wait_for_shown_window TRIES: waits for the program's word (as above), then takes its
# window from the display (program_shown_window): with no window manager to map it later, the
# window is shown by then, and at its final size. Fails the test if there is no such window.
program_wait_for_shown_window() {
    program_wait_for_word_of_its_window "$1"
    program_shown_window \
        || program_fail "the program said its window was shown, but no window of its is viewable on the display"
    echo "$(grep -m 1 '^window shown at ' "$log"); on the display: $geometry"
}

# program_start_window_manager: starts openbox on the display (its pid in wm, for the caller's trap
# to stop) and waits until it manages the program's window, which it marks with WM_STATE.
program_start_window_manager() {
    HOME="$home" XDG_CONFIG_HOME="$home/.config" openbox > "$home/openbox.log" 2>&1 &
    wm=$!
    managed() { xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }
    program_wait_until 300 "the window manager took its window" managed \
        || program_fail "the window manager never took the program's window"
}

# program_wait_for_exit TRIES MESSAGE: waits up to TRIES tenths of a second for the program to
# end; if it is still running, kills it and fails the test with MESSAGE.
program_wait_for_exit() {
    local tries="$1" message="$2"
    for _ in $(seq 1 "$tries"); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$message"; kill -9 "$pid"; exit 1
    fi
}

# program_expect_on_screen GEOMETRY: fails the test unless the window (WIDTHxHEIGHT+X+Y) lies
# wholly on the screen. Leaves width, height, screen_width and screen_height set for the caller.
program_expect_on_screen() {
    read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    IFS='x+' read -r width height x y <<< "$1"
    echo "window $1 on a ${screen_width}x${screen_height} screen"
    if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + width)) -gt "$screen_width" ] || [ $((y + height)) -gt "$screen_height" ]; then
        echo "the window reaches past the screen"; exit 1
    fi
}

# program_add_others_keys FILE: another writer stars a preset and changes the appearance in the
# settings file, replacing it as a whole.
program_add_others_keys() {
    sed -e 's#</PROPERTIES>#  <VALUE name="fav_init_shape.xml" val="1"/>\n  <VALUE name="appearanceMode" val="light"/>\n</PROPERTIES>#' \
        "$1" > "$1.new" && mv "$1.new" "$1"
}

# program_expect_keys FILE KEY...: fails the test, showing FILE, unless every KEY is in it.
program_expect_keys() {
    local file="$1" key status=0
    shift
    for key in "$@"; do
        grep -q "$key" "$file" || { echo "missing after quit: $key"; status=1; }
    done
    [ "$status" -eq 0 ] || { cat "$file"; exit 1; }
}
