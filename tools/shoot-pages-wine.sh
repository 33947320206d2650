#!/usr/bin/env bash
# Screenshots of the Windows program under Wine as a person first sees it: each page and the preset
# browser, default theme, scale 1.0, empty settings. Look at every picture: text readable, whole, not
# overlapping, in the program's own faces (Wine draws them through GDI).
# usage: tools/shoot-pages-wine.sh [PROGRAM] [OUTDIR]   (after tools/build-windows.sh)
# needs: xvfb openbox xdotool imagemagick wine64 (tools/setup.sh installs them)
#
# A small window manager (openbox) runs on the private display, so that the window can be activated
# and clicked. JUCE 7 on Windows hands its repaints to the screen on the display's vertical blank,
# which Wine 8 does not report (IDXGIOutput::WaitForVBlank is a stub there): the program changes
# page on a click but the screen keeps the old picture. Minimising and restoring the window before
# each capture makes Wine ask for the whole window to be painted again.
set -u
cd "$(dirname "$0")/.."
app=${1:-build-windows/Lantern_artefacts/Release/Standalone/Lantern.exe}
out=${2:-build-windows/shots}
for t in Xvfb openbox xdotool import xwininfo; do
    command -v $t > /dev/null || { echo "missing $t: run tools/setup.sh"; exit 2; }
done
[ -f "$app" ] || { echo "no program at $app: run tools/build-windows.sh first"; exit 2; }
app=$(cd "$(dirname "$app")" && pwd)/$(basename "$app")
mkdir -p "$out"; out=$(cd "$out" && pwd)

# A prefix of this script's own, so the settings the program writes never reach the test prefix;
# the program's settings folder is removed before each run.
export WINEPREFIX="$PWD/build-windows/wine-shots"
source tools/wine-env.sh
source tests/support/program.sh
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Lantern

# A display number no other X server holds (two runs side by side must not meet).
for _ in $(seq 50); do n=$((200 + RANDOM % 700)); [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break; done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1600x1100x24 > /dev/null 2>&1 & xvfb=$!
pid=""; wm=""
trap 'kill $pid $wm 2>/dev/null; "$LANTERN_WINESERVER" -k 2>/dev/null; kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do xwininfo -root > /dev/null 2>&1 && break; sleep 0.1; done
openbox > "$out/openbox.log" 2>&1 & wm=$!
# The window manager marks the screen as its own once it manages it.
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# The program says when its window is shown with the editor drawn; the window manager maps it then
# or a moment later.
log="$out/program.log"
"$LANTERN_WINE" "$app" > "$log" 2>&1 & pid=$!
program_wait_for_word_of_its_window 600
program_wait_until 100 "its window was mapped" program_shown_window \
    || program_fail "the program's window was never mapped"
wid=$window
xdotool windowmove --sync "$wid" 0 0 windowactivate --sync "$wid" 2> /dev/null

# Asks Wine to paint the whole window again (see above), then captures the screen.
shot() {
    kill -0 "$pid" 2> /dev/null || { echo "the program ended before $1 (see $out/program.log)"; exit 1; }
    xdotool windowminimize --sync "$wid"
    for _ in $(seq 20); do
        xdotool windowactivate --sync "$wid" 2> /dev/null
        xwininfo -id "$wid" 2> /dev/null | grep -q IsViewable && break
        sleep 0.5
    done
    sleep 2
    import -window root "$out/$1.png"
    echo "$out/$1.png"
}
# Footer page tabs and the header's BROWSE button, in window coordinates at scale 1.0.
click() {
    xdotool windowactivate --sync "$wid" mousemove --window "$wid" "$1" "$2" sleep 0.2 click 1
    sleep 1
}
shot sound
click 178 902; shot perform
click 288 902; shot pattern
click 392 902; shot effects
click 491 902; shot matrix
click 718 94;  shot browse
