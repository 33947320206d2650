#!/usr/bin/env bash
# Under Wine: the program shares its settings file with the editor and the browser. While it runs,
# another writer changes keys of its own in that file; when the window is closed, those keys must
# still be there beside the program's own (device setup, window position).
set -u
wine="$1"
program="$2"
source "$(dirname "$0")/../support/program.sh"
: "${DISPLAY:?needs a display (run under xvfb-run)}"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file="$dir/Lantern.settings"
log="$dir/out.log"
settings=$("$wine" winepath -w "$dir" 2>/dev/null | tr -d '\r')
[ -n "$settings" ] || { echo "winepath gave no Windows path for $dir"; exit 1; }

WICKER_SETTINGS_HOME="$settings" "$wine" "$program" > "$log" 2>&1 &
pid=$!

# The editor writes "activePage" as it opens.
program_wait_until 300 "its editor opened" grep -qs 'name="activePage"' "$file" \
    || { echo "the editor wrote no settings"; kill -9 "$pid"; exit 1; }

program_add_others_keys "$file"

# Closing the window quits the program the way a user does.
"$wine" taskkill /im Lantern.exe > /dev/null 2>&1
program_wait_for_exit 900 "the program did not quit when its window was closed"
wait "$pid" 2>/dev/null

program_expect_keys "$file" 'name="fav_init_shape.xml" val="1"' 'name="appearanceMode" val="light"' 'name="activePage"' \
    'name="windowX"' 'name="filterState"'
echo "the program kept the other writer's keys beside its own"
