#!/usr/bin/env bash
# A settings file cut short (a full disk, a sync tool) still holds values worth keeping: the program
# starts over it, quits, and leaves it exactly as it was. Temporary files that interrupted writes
# left beside it go at the start, unless one could still be in use. Runs with a private home and
# JUCE's default settings folder there.
set -u
program="$1"
source "$(dirname "$0")/../support/program.sh"
: "${DISPLAY:?needs a display (run under xvfb-run)}"

program_private_home
settings="$home/.Lantern"
file="$settings/Lantern.settings"
mkdir -p "$settings"

printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="fav_init_reese.xml" val="1"/>\n  <VALUE name="displayScale" val="1.0"/>\n  <VALUE name="themeNa' > "$file"
cp "$file" "$home/original"

# One left long ago, and one stamped ahead of now, as another instance's write in progress may be.
touch -d '2000-01-01' "$settings/Lantern_temp0badf00d.settings"
touch -d 'tomorrow' "$settings/Lantern_temp0badf00e.settings"

env -u WICKER_SETTINGS_HOME HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" > "$log" 2>&1 &
pid=$!

# The editor is built, and has written what it writes at open, before the window shows.
program_wait_for_shown_window 300

kill -INT "$pid"
program_wait_for_exit 600 "the program did not quit after an interrupt"
wait "$pid"

status=0
cmp -s "$file" "$home/original" || { echo "the settings file was changed:"; cat "$file"; status=1; }
grep -q "settings file refused (cut short)" "$log" || { echo "no refusal in the log:"; cat "$log"; status=1; }
[ ! -e "$settings/Lantern_temp0badf00d.settings" ] || { echo "a stale temporary file is still there"; status=1; }
[ -e "$settings/Lantern_temp0badf00e.settings" ] || { echo "a temporary file that may be in use was removed"; status=1; }
[ "$status" -eq 0 ] && echo "the damaged settings file and a temporary file in use were left alone"
exit "$status"
