#!/usr/bin/env bash
# Started where there is no display (DISPLAY not set, set empty, or naming a display no server
# runs), the program says so in one line on its standard error and exits with status 1, without a
# crash, and without writing, creating or removing anything: its settings file, a stale temporary
# file of it that a start would clear and an earlier version's file it would take over all stay
# exactly as they were. Needs no display of its own.
set -u
# Runs in the fresh home it gives the program, so what it writes to its working folder shows.
program=$(realpath -- "$1")
source "$(dirname "$0")/../support/program.sh"

program_private_home
root="$home"

# A display number no server runs on: no socket (named or abstract), no lock file.
listening=$(ss -xlH 2>/dev/null || true)
free=
for n in $(seq 377 477); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || grep -q "/tmp/.X11-unix/X$n\b" <<< "$listening" && continue
    free=":$n"
    break
done
[ -n "$free" ] || { echo "found no free display number to try"; exit 1; }

# Everything under the folders the program may write to: names, kinds, sizes, times, modes, contents.
snapshot() {
    (cd "$1" && find . -printf '%p %y %s %T@ %m\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

status=0

# check NAME EXPECTED-IN-MESSAGE ENV-ARGS...: one start of the program in a fresh home.
check() {
    local name="$1" named="$2"
    shift 2
    local dir="$root/$name" code
    local run_home="$dir/home" settings="$dir/settings"
    mkdir -p "$run_home/.config" "$settings"

    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<PROPERTIES>' \
        '  <VALUE name="fav_init_reese.xml" val="1"/>' '  <VALUE name="displayScale" val="1.25"/>' '</PROPERTIES>' \
        > "$settings/Lantern.settings"
    touch -d '2000-01-01' "$settings/Lantern_temp0badf00d.settings"
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<PROPERTIES>' \
        '  <VALUE name="lastStateFile" val="/earlier/sound.xml"/>' '</PROPERTIES>' > "$run_home/.config/Lantern.settings"

    local before after
    before=$(snapshot "$dir")

    # A hang fails the test instead of holding it to its time limit; no core is dumped.
    (ulimit -c 0; cd "$run_home" && exec env "$@" HOME="$run_home" XDG_CONFIG_HOME="$run_home/.config" \
        XDG_CACHE_HOME="$run_home/.cache" XDG_DATA_HOME="$run_home/.local/share" WICKER_SETTINGS_HOME="$settings" \
        timeout -s KILL 60 "$program") > "$dir.out" 2> "$dir.err"
    code=$?

    after=$(snapshot "$dir")
    local lines failed=0
    lines=$(wc -l < "$dir.err")

    if [ "$code" -ne 1 ]; then
        echo "$name: exit status $code, not 1$([ "$code" -gt 128 ] && echo " (signal $((code - 128)))")"; failed=1
    fi
    if [ "$lines" -ne 1 ] || ! grep -q 'needs a graphical display' "$dir.err" || ! grep -qF -- "$named" "$dir.err"; then
        echo "$name: the standard error is not one line that the program needs a graphical display and names $named:"
        cat "$dir.err"; failed=1
    fi
    if [ "$before" != "$after" ]; then
        echo "$name: files changed:"; diff <(echo "$before") <(echo "$after"); failed=1
    fi

    [ "$failed" -eq 0 ] && echo "$name: $(cat "$dir.err")"
    [ "$failed" -eq 0 ] || status=1
}

check no-display DISPLAY -u DISPLAY
check empty-display DISPLAY DISPLAY=
check display-without-server "$free" DISPLAY="$free"

[ "$status" -eq 0 ] && echo "without a display the program said so, exited with status 1 and left every file as it was"
exit "$status"
