#!/usr/bin/env bash
# Starts the Windows program under Wine at 150 % display scaling on a 1920 x 1080 screen (a
# laptop's usual setting, where even the smallest editor scale is too tall) and expects the whole
# window, title bar included, on screen. The scaling lives in a Wine prefix of this test's own, so
# the other tests keep 100 %; the screen is an X display of its own, whatever the caller runs on.
# usage: window_fits_screen_under_wine.sh WINE WINESERVER PROGRAM PREFIX
set -u

if [ -z "${LANTERN_SCREEN_OF_ITS_OWN:-}" ]; then
    LANTERN_SCREEN_OF_ITS_OWN=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi

wine="$1"
wineserver="$2"
program="$3"
source "$(dirname "$0")/../support/program.sh"
export WINEPREFIX="$4"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="

if [ ! -f "$WINEPREFIX/.lantern-150" ]; then
    "$wine" wineboot --init > /dev/null 2>&1
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f > /dev/null 2>&1 || exit 1
    "$wineserver" -w
    touch "$WINEPREFIX/.lantern-150"
fi

# A fresh settings folder each run: the program opens at its default scale.
settings=$(mktemp -d)
trap 'rm -rf "$settings"; "$wineserver" -k 2>/dev/null' EXIT
export WICKER_SETTINGS_HOME="Z:$settings"
log="$settings/out.log"

"$wine" "$program" > "$log" 2>&1 &
pid=$!

program_wait_for_shown_window 300
kill "$pid"
wait "$pid" 2>/dev/null

program_expect_on_screen "$geometry"
