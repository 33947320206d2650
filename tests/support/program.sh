# Steps shared by the tests that start the program, on Linux and under Wine. Sourced after the
# program is started in the background; the caller sets pid (the program) and log (its output).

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
program_window_shown() {
    xwininfo -root -tree 2>/dev/null | grep -q '"Lantern"'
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
