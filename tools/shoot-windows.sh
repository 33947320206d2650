#!/usr/bin/env bash
# Screenshots of the Windows program under Wine, as a person first sees it: each page and the preset
# browser, default theme, scale 1.0, a fresh Wine prefix (so empty settings). Look at every picture:
# every face draws, text readable, whole, not overlapping.
# usage: tools/shoot-windows.sh [OUTDIR]   (after tools/build-windows.sh)
# needs: xvfb xdotool imagemagick (apt-get install -y xvfb xdotool imagemagick)
# Known limit: on Xvfb without a window manager Wine has not yet taken xdotool's clicks, so every
# picture may show the first page; check that the pictures differ before trusting them.
set -u
cd "$(dirname "$0")/.."
app=build-windows/Lantern_artefacts/Release/Standalone/Lantern.exe
out=${1:-build-windows/shots}
for t in Xvfb xdotool import; do command -v $t >/dev/null || { echo "missing $t: apt-get install -y xvfb xdotool imagemagick"; exit 2; }; done
[ -f "$app" ] || { echo "no program at $app: run tools/build-windows.sh first"; exit 2; }
mkdir -p "$out"; out=$(cd "$out" && pwd)
prefix=$(mktemp -d)
export WINEPREFIX="$prefix/wine"
# A display number no other X server holds (two runs side by side must not meet).
for _ in $(seq 50); do n=$((200 + RANDOM % 700)); [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break; done; disp=:$n
Xvfb $disp -screen 0 1600x1100x24 >/dev/null 2>&1 & xvfb=$!
pid=""
trap 'kill $pid 2>/dev/null; DISPLAY=$disp "$LANTERN_WINESERVER" -k 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$prefix"' EXIT
sleep 1
export DISPLAY=$disp
source tools/wine-env.sh
"$LANTERN_WINE" "$app" >"$out/program.log" 2>&1 & pid=$!
wid=""
for _ in $(seq 120); do wid=$(xdotool search --name '^Lantern$' 2>/dev/null | head -n 1); [ -n "$wid" ] && break; sleep 0.5; done
[ -n "$wid" ] || { echo "the program's window did not appear (see $out/program.log)"; exit 1; }
sleep 5
# Wine's top-level window takes clicks at screen positions: window coordinates are offset by it.
for w in $(xdotool search --onlyvisible --name '^Lantern$' 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
    eval "$geometry"
    [ "$WIDTH" -gt 100 ] && break
done
[ "${WIDTH:-0}" -gt 100 ] || { echo "cannot read the window's position"; exit 1; }
echo "window at $X,$Y, $WIDTH x $HEIGHT"
shot() { import -window root "$out/$1.png"; echo "$out/$1.png"; }
click() { xdotool windowfocus --sync "$w" 2>/dev/null; xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.5; xdotool mousemove $((X + $1 + 1)) $((Y + $2)); sleep 0.3; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 2; }
# Footer page tabs and the header's BROWSE button, in window coordinates at scale 1.0.
shot sound
click 178 902; shot perform
click 288 902; shot pattern
click 392 902; shot effects
click 491 902; shot matrix
click 718 94;  shot browse
