#!/usr/bin/env bash
# The program shares its settings file with the editor and the browser. While it runs, another
# writer changes keys of its own in that file; when the program quits, those keys must still be
# there beside the program's own (device setup, window position). Runs with a private home and
# settings folder; an earlier version's own file of the program's keys is taken over.
set -u
program="$1"
source "$(dirname "$0")/../support/program.sh"
: "${DISPLAY:?needs a display (run under xvfb-run)}"

program_private_home
settings="$home/settings"
file="$settings/Lantern.settings"
mkdir -p "$settings" "$home/.config"

# What an earlier version kept in its own file is taken over on the first start.
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<PROPERTIES>' \
    '  <VALUE name="lastStateFile" val="/earlier/sound.xml"/>' '</PROPERTIES>' > "$home/.config/Lantern.settings"

HOME="$home" XDG_CONFIG_HOME="$home/.config" WICKER_SETTINGS_HOME="$settings" "$program" > "$log" 2>&1 &
pid=$!

# The editor writes "activePage" as it opens.
program_wait_until 300 "its editor opened" grep -qs 'name="activePage"' "$file" \
    || { echo "the editor wrote no settings"; kill -9 "$pid"; exit 1; }

program_add_others_keys "$file"

kill -INT "$pid"
program_wait_for_exit 600 "the program did not quit after an interrupt"
wait "$pid"

program_expect_keys "$file" 'name="fav_init_shape.xml" val="1"' 'name="appearanceMode" val="light"' 'name="activePage"' \
    'name="windowX"' 'name="audioSetup"' 'name="lastStateFile" val="/earlier/sound.xml"'
echo "the program kept the other writer's keys beside its own"
