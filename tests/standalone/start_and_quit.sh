#!/usr/bin/env bash
# Starts the standalone program, waits for its top-level window, then interrupts it and expects a
# clean exit. Runs with a private home so that the user's settings are neither read nor written.
set -u
program="$1"
: "${DISPLAY:?needs a display (run under xvfb-run)}"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" > "$home/out.log" 2>&1 &
pid=$!

for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Lantern"'; then
        found=1
        break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program exited before opening its window"; cat "$home/out.log"; exit 1
    fi
    sleep 0.2
done

if [ -z "${found:-}" ]; then
    echo "no window titled Lantern appeared"; kill -9 "$pid"; cat "$home/out.log"; exit 1
fi

kill -INT "$pid"
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not quit after an interrupt"; kill -9 "$pid"; exit 1
fi

wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$home/out.log"; exit 1; }
echo "window opened and the program quit cleanly"
