#!/usr/bin/env bash
# Drives Ardour 7's GUI through gui.lua's steps under Xvfb, with xdotool: the session gui.lua
# built is opened, the scripting window (Window > Scripting, bound to a key here) runs each step on
# the GUI thread, the session is saved, Ardour quits and opens it again. Called by run.sh (mode
# "gui"), which sets up HOME, the bundle and Ardour's environment.
#
#   gui.sh <work-dir> <tests-dir> [editor]
#
# With "editor", Lantern's editor on track "Test" is open through every step (opened from the
# mixer strip, as a user opens it).
#
# Writes <work-dir>/gui.log (what the steps read) and screenshots of a step that did not finish.
set -uo pipefail

work="$1"
tests="$2"
editor="${3:-}"
ardour_lib=/usr/lib/ardour7
step_timeout=120

for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "gui mode needs $tool" >&2; exit 64; }
done

mkdir -p "$work"
: > "$work/gui.log"
timeout -k 10 600 "$ardour_lib/luasession" "$tests/gui.lua" "$work" "$tests" > "$work/setup.log" 2>&1
if ! grep -q "^DONE" "$work/setup.log"; then
    echo "building the session failed:"
    tail -n 5 "$work/setup.log"
    exit 1
fi

# Start the engine the headless scripts use without asking, and skip the first-run assistant.
config="$HOME/.config/ardour7"
mkdir -p "$config"
touch "$config/.a7"
cat > "$config/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="Silence" output-device="Silence" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" active="1" use-buffered-io="0" midi-option="No MIDI I/O" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
# Keys of their own for the scripting window and the mixer (Alt+M toggles back to the editor).
sed 's|<Binding key="Secondary-o" action="Window/toggle-session-options-editor"|<Binding key="Secondary-Tertiary-F9" action="Window/toggle-luawindow" group="Global Window Visibility"/>\n   <Binding key="Secondary-Tertiary-F10" action="Common/show-mixer" group="Global Window Visibility"/>\n   &|' \
    /etc/ardour7/ardour.keys > "$work/ardour.keys"

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export GTK_PATH=/etc/ardour7:$ardour_lib ARDOUR_TRY_AUTOSTART_ENGINE=1 LANG=C.UTF-8

gui=
failed=0
stop_all() {
    [ -n "$gui" ] && kill "$gui" 2> /dev/null
    kill "$xvfb" 2> /dev/null
}
trap stop_all EXIT

# xdotool, without its complaints about a display with no window manager.
xdo() {
    xdotool "$@" 2> /dev/null
}

# Waits up to $2 seconds for a window whose name matches $1; prints its id.
window() {
    local id
    for _ in $(seq $(($2 * 2))); do
        id=$(xdotool search --name "$1" 2> /dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.5
    done
    return 1
}

shot() {
    command -v import > /dev/null && import -window root "$work/$1.png" 2> /dev/null
}

# Opens the session and the scripting window, and types the line that runs gui.lua's step.
open_gui() {
    "$ardour_lib/ardour-7.3.0~ds0" -a -n -k "$work/ardour.keys" "$work/session/lantern.ardour" >> "$work/ardour.log" 2>&1 &
    gui=$!
    main=$(window "lantern - Ardour$" 600) || { echo "the editor window never appeared"; shot no-editor; return 1; }
    # The editor window shows before the session has loaded; keys pressed until then wait, and each
    # press toggles the scripting window: press again only while it is not shown, until it stays.
    lua=
    for _ in $(seq 30); do
        if ! xdotool search --onlyvisible --name "Lua - Ardour" > /dev/null 2>&1; then
            xdo key --window "$main" alt+shift+F9
        fi
        sleep 10
        lua=$(xdotool search --onlyvisible --name "Lua - Ardour" 2> /dev/null | head -n 1)
        [ -n "$lua" ] || continue
        sleep 5
        xdotool search --onlyvisible --name "Lua - Ardour" > /dev/null 2>&1 && break
        lua=
    done
    [ -n "$lua" ] || { echo "the scripting window never appeared"; shot no-scripting; return 1; }
    sleep 1
    # The scripting window keeps one interpreter: its globals outlive each run.
    xdo mousemove --window "$lua" 200 100 click 1
    xdo key --window "$lua" ctrl+a
    xdo type --window "$lua" --delay 10 \
        "lantern_work = \"$work\"; lantern_tests = \"$tests\"; local f = io.open (lantern_tests .. \"/gui.lua\"); local s = f:read (\"a\"); f:close (); load (s) ()"
    if [ -n "$editor" ] && ! xdotool search --name "^Test: Lantern" > /dev/null 2>&1; then
        # The mixer shows track "Test" first, its second processor Lantern.
        xdo key --window "$main" alt+shift+F10
        sleep 2
        xdo mousemove --window "$main" 330 208 click --repeat 2 --delay 80 1
        window "^Test: Lantern" 60 > /dev/null || { echo "Lantern's editor never opened"; shot no-plugin-editor; return 1; }
    fi
}

# Runs one step (its Run button, at the left of the row under the 640x480 window's text) and waits
# for its mark, then $2 seconds with the GUI free.
step() {
    local before
    before=$(grep -c "^STEP $1 done" "$work/gui.log")
    echo "$1" > "$work/step"
    # Windows without a window manager stack as they opened: the editor may cover the button.
    xdo windowraise "$lua"
    xdo mousemove --window "$lua" 17 348 click 1
    local waited=0
    until [ "$(grep -c "^STEP $1 done" "$work/gui.log")" -gt "$before" ]; do
        sleep 0.5
        waited=$((waited + 1))
        if [ $waited -gt $((step_timeout * 2)) ] || ! kill -0 "$gui" 2> /dev/null; then
            echo "step $1 did not finish (hung or failed; see $work/step-$1.png)"
            shot "step-$1"
            failed=1
            return 1
        fi
    done
    sleep "$2"
}

# Quits as a user does; the steps saved the session just before, so Ardour's question about
# unsaved changes (processing marks the session dirty again) is answered with "Just quit", the
# middle of its three buttons.
quit_gui() {
    xdo key --window "$main" ctrl+q
    for _ in $(seq 120); do
        kill -0 "$gui" 2> /dev/null || { gui=; return 0; }
        sleep 0.5
        for id in $(xdotool search --onlyvisible --name "." 2> /dev/null); do
            [ "$id" = "$main" ] || [ "$id" = "$lua" ] && continue
            eval "$(xdotool getwindowgeometry --shell "$id")"
            [ "$WIDTH" -gt 200 ] && [ "$WIDTH" -lt 800 ] && xdo mousemove --window "$id" $((WIDTH / 2)) $((HEIGHT - 30)) click 1
        done
    done
    echo "Ardour did not quit"
    shot no-quit
    kill "$gui"
    gui=
    return 1
}

run_steps() {
    open_gui || return 1
    step user_a 1 && step user_save 0 && step user_b 1 && step user_load 2 && step user_later 0 \
        && step roll 1.5 && step choose 1 && step rolling 0 && step stop 1 && step stopped 0 \
        && step steps 0 && step save 0 || return 1
    quit_gui || return 1
    open_gui || return 1
    sleep 1
    step reopen 0 || return 1
    for _ in $(seq 20); do step choice 0.3 || return 1; done
    quit_gui
}

run_steps || failed=1
exit $failed
