#!/usr/bin/env bash
# Starts the standalone program on a display too small for its smallest scale (1280 x 720, what a
# 1920 x 1080 screen at 150 % offers) and expects the whole window, title bar included, on screen.
# Runs under a display of its own: xvfb-run -s "-screen 0 1280x720x24" window_fits_screen.sh PROGRAM
set -u
program="$1"
: "${DISPLAY:?needs a display (run under xvfb-run)}"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" > "$home/out.log" 2>&1 &
pid=$!

geometry=""
for _ in $(seq 1 100); do
    geometry=$(xwininfo -root -tree 2>/dev/null | awk '/"Lantern": \("Lantern"/ { print $(NF - 1); exit }')
    [ -n "$geometry" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program exited before opening its window"; cat "$home/out.log"; exit 1
    fi
    sleep 0.2
done

if [ -z "$geometry" ]; then
    echo "no window titled Lantern appeared"; kill -9 "$pid"; cat "$home/out.log"; exit 1
fi

# The editor is fitted once the window is built; the last geometry is the one that counts.
sleep 2
geometry=$(xwininfo -root -tree 2>/dev/null | awk '/"Lantern": \("Lantern"/ { print $(NF - 1); exit }')
kill -INT "$pid"
wait "$pid" 2>/dev/null

# WIDTHxHEIGHT+X+Y
IFS='x+' read -r width height x y <<< "$geometry"
echo "window $geometry on a ${screen_width}x${screen_height} screen"

if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + width)) -gt "$screen_width" ] || [ $((y + height)) -gt "$screen_height" ]; then
    echo "the window reaches past the screen"; exit 1
fi

# Fitted, not merely small: the limiting side is filled to within the rounding of a pixel.
if [ $((screen_height - height)) -gt 2 ]; then
    echo "the window is smaller than the screen allows"; exit 1
fi
