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

# Whether a window titled Lantern is on the display.
program_window_titled() {
    xwininfo -root -tree 2>/dev/null | grep -q '"Lantern"'
}

# Whether the program's own window is on the display: tests that run side by side share it, and
# another program's window must not stand for this one's.
program_window_shown() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Lantern": \(/ { print $1 }'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" && return 0
    done
    return 1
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

# program_wait_for_window TRIES [PREDICATE]: waits until PREDICATE (default: program_window_shown)
# holds; if it never does, kills the program and fails the test with its output.
program_wait_for_window() {
    program_wait_until "$1" "opening its window" "${2:-program_window_shown}" && return 0
    echo "no window titled Lantern appeared"; kill -9 "$pid"; cat "$log"; exit 1
}

# program_wait_for_steady_geometry TRIES INTERVAL READ: runs READ (which sets geometry, and fails
# while there is no window) every INTERVAL seconds until two reads in a row give the same geometry;
# after TRIES reads without that, kills the program and fails the test. The window is fitted to the
# screen once it is built, so the first geometry need not be the last.
program_wait_for_steady_geometry() {
    local tries="$1" interval="$2" reader="$3" previous=""
    for _ in $(seq 1 "$tries"); do
        if "$reader" && [ "$geometry" = "$previous" ]; then
            return 0
        fi
        previous="$geometry"
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the program exited before its window settled"; cat "$log"; exit 1
        fi
        sleep "$interval"
    done
    echo "the window did not settle (last geometry: ${geometry:-none})"; kill -9 "$pid"; cat "$log"; exit 1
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
