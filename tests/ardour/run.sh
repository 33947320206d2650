#!/usr/bin/env bash
# Manual check in Ardour 7 (not run by CI): Lantern's VST3 in a headless session, exported with
# SimpleExport in a loop, factory programs and user presets chosen from the host, or programs chosen
# on automated parameters. Needs Debian's `ardour` package (ardour7-lua, and its LV2 plug-ins for
# the automation mode) and a built VST3 bundle.
#
#   tests/ardour/run.sh [options] [export|presets|pairs|userpreset|automation|gui]
#     --build DIR       build folder holding the bundle (default: build)
#     --runs N          processes to run one after another (default: 3)
#     --exports N       exports per process (export, default: 3)
#     --seconds S       length of each export (export, default: 4)
#     --rounds N        program changes per instance and process (presets, default: 4)
#     --pairs "A:B ..." programs taken one after the other (pairs, default: the six below; userpreset:
#                       A saved as a user preset, B, then the user preset, default: 40:117 117:72 33:92)
#     --read-between    read every control once between A and B (pairs)
#     --choices N       choices over two instances in the last process (pairs, userpreset, default: 20)
#     --modes "M ..."   automation modes of the lane (automation, default: Write Touch Latch Play)
#     --instrument I    lantern | reasonable | none | no-track (export, default: lantern)
#     --no-notes        no note generator ahead of the instrument (export)
#     --asan            the bundle is from a -DLANTERN_SANITIZE=address build (see below)
#     --valgrind        run Ardour under valgrind (memcheck)
#     --keep            keep the scratch folder
#
# Each process gets a scratch HOME (Ardour's configuration, plug-in cache and the note generator)
# and a copy of the bundle on VST3_PATH, so that nothing from the user's setup is involved.
#
# Ardour 7.3 itself aborts in this export loop now and then (glibc's heap checks, in its export
# code, on the engine thread or when the Lua SimpleExport is collected), with Ardour's own synth,
# with no plug-in and with no track at all: weigh a crash count against --instrument no-track and
# --instrument reasonable before blaming the plug-in.
#
#   tests/ardour/run.sh --runs 10                                   # Release bundle, export loop
#   tests/ardour/run.sh --runs 10 --instrument no-track             # the same without any plug-in
#   tests/ardour/run.sh --build build-asan --asan --runs 10         # sanitizer build of the bundle
#   tests/ardour/run.sh --valgrind --runs 2                         # memcheck, no loudness analysis
#   tests/ardour/run.sh presets --runs 5 --rounds 6                 # factory programs, two instances,
#                                                                   # saved unedited
#   tests/ardour/run.sh pairs --runs 1                              # program A, a second of audio,
#                                                                   # program B: B at once, saved as B
#   tests/ardour/run.sh userpreset --runs 1                         # A saved as a user preset, B,
#                                                                   # the user preset: A at once, saved
#                                                                   # and reopened as A
#   tests/ardour/run.sh automation --runs 1 --build ../other/build  # program choices on an automated
#                                                                   # parameter, against Ardour's own
#                                                                   # compressor's presets
#   tests/ardour/run.sh gui --runs 1                                # both recipes in Ardour's GUI
#                                                                   # (Xvfb, xdotool)
#
# Mode "pairs" (program_pairs.lua) runs one process per pair of programs: in a saved session an
# instance takes A, the engine processes a second with no control read, the instance takes B and
# every control is read at once, the way Ardour's generic view reads them when a preset loads.
# Every value read must be B's (those of a fresh instance on B), and so must the saved state's
# PARAMs (B's preset file), with the preset unedited in Ardour and in the plug-in. A last process
# makes the program choices over two instances; a process that outlives its timeout hung.
#
# Mode "userpreset" (userpreset.lua) runs one process per pair: in a saved session an instance takes
# A and is saved as a user preset (Ardour's "+": a VST3 preset file of the plug-in's state), takes B,
# then the user preset; every control is read at once and a second later and must hold A's value
# (a fresh instance's on A). A second process opens the saved session and saves it again. Every
# state saved must hold A's values, in the chunk (A's preset file) and in Ardour's own copy beside
# it (a fresh instance's), unedited; opening and saving must change neither (states.py). The first
# pair is repeated with programs chosen just before the user preset, four times over and with no
# process cycle between (Ardour hands the edits of each choice to the plug-in at its next process
# cycle, through a queue of 128 values more than the plug-in has parameters). A last process makes
# choices over two instances, each with a user preset of its own among programs.
#
# Mode "automation" (automation.lua) measures, for each lane mode, a program choice on a parameter
# with an automation lane while the transport rolls: what the control reads at once, over a second
# and after a stop, and what the lane holds afterwards; then the same with a preset of Ardour's own
# compressor (ACE, LV2), which Ardour loads inside a touch of its own. Each mode fails where Lantern
# differs from the compressor: a reading, touch included, the lane, the value the plug-in itself
# plays (from the snapshots) or Ardour's preset mark (states.py). Then a lane plays Lantern's filter
# model between its steps in Play, Touch and Latch while every control is read as an open generic
# view reads them: no lane may record anything. Headless Ardour runs no automation watch (the GUI
# starts it): a lane in Write, or one a touch latched, records only the edits themselves, not the
# value held after them.
#
# Mode "gui" (gui.sh, gui.lua) runs both recipes in Ardour's GUI under Xvfb, each step on the GUI
# thread from Ardour's scripting window, as the preset box calls: the user preset (read at once, two
# seconds later, saved, Ardour quit and the session opened again: states.py), a program or an ACE
# preset chosen on a lane in each mode at once with the automation watch running (and on an empty
# Write lane, and on one with nothing chosen), compared as in mode "automation" with the text of
# Ardour's preset box after the stop, and stepped lanes played back under reads, then twenty
# choices over two instances, the user preset among them; once with Lantern's editor closed, once
# with it open (from the mixer strip).
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="build"
runs=3
exports=3
seconds=4
rounds=4
pairs=
read_between=
choices=20
modes="Write Touch Latch Play"
instrument=lantern
notes=on
asan=0
valgrind=0
keep=0
mode=export

while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --exports) exports="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        --pairs) pairs="$2"; shift 2 ;;
        --read-between) read_between=read; shift ;;
        --choices) choices="$2"; shift 2 ;;
        --modes) modes="$2"; shift 2 ;;
        --instrument) instrument="$2"; shift 2 ;;
        --no-notes) notes=off; shift ;;
        --asan) asan=1; shift ;;
        --valgrind) valgrind=1; shift ;;
        --keep) keep=1; shift ;;
        export|presets|pairs|userpreset|automation|gui) mode="$1"; shift ;;
        *) echo "unknown option: $1" >&2; exit 64 ;;
    esac
done

if [ -z "$pairs" ]; then
    pairs="117:72 33:92 92:5 5:127 127:64 64:0"
    [ "$mode" = userpreset ] && pairs="40:117 117:72 33:92"
fi

case "$build" in /*) ;; *) build="$root/$build" ;; esac
bundle="$(find "$build" -type d -name Lantern.vst3 -path '*VST3*' | head -n 1)"
if [ -z "$bundle" ] && [ "$instrument" = lantern -o "$mode" != export ]; then
    echo "no Lantern.vst3 under $build" >&2
    exit 64
fi

ardour_lib=/usr/lib/ardour7
if [ ! -x "$ardour_lib/luasession" ]; then
    echo "Ardour 7 is not installed (apt-get install ardour)" >&2
    exit 64
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/lantern-ardour.XXXXXX")"
[ "$keep" = 1 ] || trap 'rm -rf "$scratch"' EXIT

# What the ardour7-lua wrapper sets; luasession is started directly so that valgrind sees it.
export LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH="$ardour_lib"
export VAMP_PATH="$ardour_lib/vamp"
export HOME="$scratch/home"
# With no DISPLAY the plug-in (JUCE) connects to :0.0, which may be another run's Xvfb (gui.sh's
# takes the first free display) and takes the process down when that server exits. A display no
# server has keeps the headless sessions off every X server; gui.sh sets its own.
export DISPLAY=:65535
mkdir -p "$HOME/.config/ardour7/scripts" "$scratch/vst3"
cp "$here/lantern_notes.lua" "$HOME/.config/ardour7/scripts/"

if [ "$asan" = 1 ]; then
    # The bundle of a -DLANTERN_SANITIZE=address build brings the runtime in when Ardour loads it.
    # Preloading the runtime instead is no option with Ardour 7.3 and GCC 12: the runtime's start-up
    # calls dlerror() before the C library is set up, which leaves gettext's lock unbalanced, and
    # the bindtextdomain() in Ardour's init then waits for ever. Loaded with the plug-in, the runtime checks the plug-in's own stack and global accesses;
    # its heap stays with the C library's allocator.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:verify_asan_link_order=0:halt_on_error=1}"
fi

if [ "$valgrind" = 1 ]; then
    # Valgrind 3.19 stops at an instruction in a library that Ardour's loudness analysis (Vamp)
    # loads; without the Vamp plug-ins the export skips its analysis and runs the same otherwise.
    mkdir -p "$scratch/no-vamp"
    export VAMP_PATH="$scratch/no-vamp"
fi

if [ -n "$bundle" ]; then
    # Keep the build's times: Ardour takes the cache for stale when the module looks newer, and the
    # scanner stamps the cache in whole seconds.
    cp -rp "$bundle" "$scratch/vst3/"
    export VST3_PATH="$scratch/vst3"
    # Ardour reads VST3 plug-ins from its scan cache only; its scanner writes that cache.
    "$ardour_lib/ardour-vst3-scanner" "$scratch/vst3/Lantern.vst3" > "$scratch/scan.log" 2>&1
    if ! ls "$HOME"/.cache/ardour7/vst/*.v3i > /dev/null 2>&1; then
        cat "$scratch/scan.log"
        echo "VST3 scan failed" >&2
        exit 1
    fi
fi

script="$here/export_loop.lua"
[ "$mode" = presets ] && script="$here/presets.lua"
[ "$mode" = pairs ] && script="$here/program_pairs.lua"
[ "$mode" = userpreset ] && script="$here/userpreset.lua"
[ "$mode" = automation ] && script="$here/automation.lua"

# A program choice that never returns keeps its process alive: the choosing modes call that a hang.
job_timeout=600
case "$mode" in pairs|userpreset|automation) job_timeout=180 ;; esac

crashes=0
failures=0

# One luasession process in its own folder under the run's; sets $status and counts the outcome.
job() {
    local name="$1"
    shift
    work="$run_dir/$name"
    log="$work/ardour.log"
    mkdir -p "$work"
    local args=("$script" "$work" "$@")
    if [ "$valgrind" = 1 ]; then
        ARDOUR_RUNNING_UNDER_VALGRIND=1 timeout 3600 valgrind --num-callers=40 --error-limit=no \
            --log-file="$work/valgrind.log" "$ardour_lib/luasession" "${args[@]}" > "$log" 2>&1
    else
        # A process stuck on a lock may not answer the polite signal: kill it ten seconds later.
        timeout -k 10 "$job_timeout" "$ardour_lib/luasession" "${args[@]}" > "$log" 2>&1
    fi
    local rc=$?
    status="ok"
    if [ $rc -eq 124 ] || { [ $rc -eq 137 ] && [ "$valgrind" = 0 ]; }; then
        status="hung (killed after ${job_timeout} s; the log ends where it stopped: $(grep . "$log" | tail -n 1))"
        failures=$((failures + 1))
    elif [ $rc -ne 0 ]; then
        status="exit $rc"
        if [ $rc -ge 128 ] || grep -q -E "AddressSanitizer|corrupted|free\(\)|double free|munmap_chunk" "$log"; then
            crashes=$((crashes + 1))
        else
            failures=$((failures + 1))
        fi
    elif ! grep -q "^DONE" "$log"; then
        status="did not finish"
        failures=$((failures + 1))
    fi
}

report() {
    echo "$1: $status"
    grep -a -E "AddressSanitizer|SUMMARY|corrupted|free\(\)|double free|munmap_chunk|FAIL:|^PRESET|^PAIR|^CHOICES|^USERPRESET|^REOPEN|^AUTOMATION|^LANE|^STEPS" "$log" | head -n 20 | sed 's/^/    /'
    if [ "$valgrind" = 1 ]; then
        grep -E "ERROR SUMMARY" "$work/valgrind.log" | sed 's/^/    /'
    fi
}

# Reads the saved states of the last job's session (states.py); a fault counts as a failure.
states() {
    python3 "$here/states.py" "$1" "$2" "$log" "$root/resources" || { failures=$((failures + 1)); echo "    saved states: FAIL"; }
}

for run in $(seq 1 "$runs"); do
    run_dir="$scratch/run$run"
    if [ "$mode" = userpreset ]; then
        for pair in $pairs; do
            job "user-${pair/:/-}" pair "${pair%%:*}" "${pair##*:}"
            report "run $run, program ${pair%%:*} saved as a user preset, program ${pair##*:}, the user preset"
            if [ -f "$work/session/lantern.ardour" ]; then
                saved_session="$work/session"
                saved_log="$log"
                job "user-${pair/:/-}-reopen" reopen "$saved_session"
                report "run $run, that session opened and saved again"
                log="$saved_log" states userpreset "$saved_session"
            fi
        done
        burst="${pairs%% *}"
        other=92
        { [ "${burst%%:*}" = 92 ] || [ "${burst##*:}" = 92 ]; } && other=72
        job burst burst "${burst%%:*}" "${burst##*:}" "$other"
        report "run $run, the same with programs $other and ${burst##*:} chosen before it four times, no process cycle between"
        [ -f "$work/session/lantern.ardour" ] && states userpreset "$work/session"
        job choices choices "$choices"
        report "run $run, $choices choices over two instances, user presets among them"
        continue
    fi
    if [ "$mode" = gui ]; then
        for editor in closed open; do
            work="$run_dir/gui-editor-$editor"
            log="$work/gui.log"
            mkdir -p "$work"
            timeout -k 10 1800 bash "$here/gui.sh" "$work" "$here" $([ $editor = open ] && echo editor) > "$work/driver.log" 2>&1
            rc=$?
            status="ok"
            [ $rc -eq 0 ] || { status="exit $rc"; failures=$((failures + 1)); }
            grep -q "^FAIL" "$log" && { status="$status, checks failed"; failures=$((failures + 1)); }
            echo "run $run, user preset and automation in the GUI, Lantern's editor $editor: $status"
            sed 's/^/    /' "$work/driver.log"
            grep -a -E "^USER|^REOPEN|^AUTOMATION|^LANE|^STEPS|^CHOICES|user preset read at once: [1-9]" "$log" | sed 's/^/    /'
            [ -f "$work/session/reopened.ardour" ] && states userpreset "$work/session"
            [ -f "$work/session/stopped.ardour" ] && states gui-automation "$work/session"
        done
        continue
    fi
    if [ "$mode" = automation ]; then
        for lane_mode in $modes; do
            for plugin in lantern ace; do
                job "$plugin-$lane_mode" program "$lane_mode" "$plugin"
                report "run $run, $plugin, a preset chosen on a parameter with a $lane_mode lane"
            done
            echo "run $run, $lane_mode: Lantern against the compressor"
            python3 "$here/states.py" automation "$run_dir/lantern-$lane_mode" "$run_dir/ace-$lane_mode" "$root/resources" \
                || { failures=$((failures + 1)); echo "    $lane_mode: Lantern's result differs from the compressor's"; }
        done
        for lane_mode in Play Touch Latch; do
            job "steps-$lane_mode" steps "$lane_mode"
            report "run $run, a $lane_mode lane between a stepped parameter's steps"
        done
        continue
    fi
    if [ "$mode" = pairs ]; then
        for pair in $pairs; do
            job "pair-${pair/:/-}" pair "${pair%%:*}" "${pair##*:}" $read_between
            if grep -q "^DONE\|^Error: FAIL: see above" "$log"; then
                # The saved states: the instance that took A and then B must hold exactly what a
                # fresh instance holds after B, which is B's preset file, and neither Ardour nor
                # the plug-in may call it edited.
                python3 - "$work/session" "$log" "$root/resources" > "$work/saved.txt" 2>&1 <<'PY' || { [ "$status" = ok ] && failures=$((failures + 1)); status="$status, saved state is not the program's"; }
import base64, re, sys
import xml.etree.ElementTree as ET
folder, log, resources = sys.argv[1:4]
labels = re.search(r"^PROGRAMS (.*)\t(.*)$", open(log).read(), re.M).groups()
files = {p.get("displayName"): p.get("xml") for p in ET.parse(resources + "/manifest.xml").getroot().iter("preset")}
def preset(label):
    return {p.get("id"): float(p.get("value"))
            for p in ET.parse(resources + "/presets/" + files[label]).getroot().iter("PARAM")}
def close(a, b):
    return a is not None and abs(a - b) <= 1e-6 * max(1.0, abs(b))
def differing(have, ref):
    return sorted(k for k in ref if not close(have.get(k), ref[k]))
was, want = preset(labels[0]), preset(labels[1])
bad = False
# Saved right after the reads, and again after half a second more of processing.
for name in ("lantern", "settled"):
    states = {}
    for route in ET.parse("%s/%s.ardour" % (folder, name)).getroot().iter("Route"):
        for plugin in route.iter("vst3"):
            chunk = base64.b64decode(plugin.find("chunk").text)
            dirty = re.search(rb'presetDirty="(\d)"', chunk)
            params = {i.decode(): float(v) for i, v in re.findall(rb'<PARAM id="([^"]+)" value="([^"]*)"', chunk)}
            states[route.get("name")] = (plugin, params, dirty.group(1).decode() if dirty else "?")
    plugin, params, dirty = states["Test"]
    off_file = differing(params, want)
    off_fresh = differing(params, states["Reference"][1])
    fresh_off_file = differing(states["Reference"][1], want)
    edited = plugin.get("parameter-changed-since-last-preset")
    print("    %s: %d of %d PARAMs differ from %s (%d from a fresh instance on it, which itself differs in %d); "
          "edited in Ardour: %s, presetDirty: %s, Ardour shows \"%s\""
          % (name, len(off_file), len(want), files[labels[1]], len(off_fresh), len(fresh_off_file), edited, dirty,
             plugin.get("last-preset-label")))
    if off_file:
        print("      " + ", ".join("%s %g for %g%s" % (k, params.get(k, float("nan")), want[k],
                                                     " (A's)" if close(params.get(k), was[k]) else "") for k in off_file))
    bad = bad or off_file or off_fresh or fresh_off_file or edited != "0" or dirty != "0" or plugin.get("last-preset-label") != labels[1]
sys.exit(1 if bad else 0)
PY
            fi
            report "run $run, programs $pair${read_between:+ (one read between)}"
            cat "$work/saved.txt" 2> /dev/null
        done
        job choices choices "$choices"
        report "run $run, $choices choices over two instances"
        continue
    fi
    if [ "$mode" = presets ]; then
        job . "$rounds"
    else
        job . "$exports" "$seconds" "$instrument" "$notes"
    fi
    if [ "$status" = ok ] && [ "$mode" = export ] && [ "$instrument" != none ] && [ "$instrument" != no-track ] && [ "$notes" = on ]; then
        # Every finished take must sound, and hold nothing but finite samples.
        python3 - "$work/export" <<'PY' 2>&1 || { status="$status, silent or broken take"; failures=$((failures + 1)); }
import glob, sys, wave, array
takes = sorted(glob.glob(sys.argv[1] + "/*.wav"))
bad = False
for take in takes:
    with wave.open(take) as w:
        width = w.getsampwidth()
        raw = w.readframes(w.getnframes())
    if width == 2:
        peak = max(abs(x) for x in array.array("h", raw)) / 32768.0
    else:
        peak = max(abs(int.from_bytes(raw[i:i + width], "little", signed=True))
                   for i in range(0, len(raw), width)) / float(1 << (8 * width - 1))
    if peak < 1e-3:
        print("silent take:", take)
        bad = True
sys.exit(1 if bad or not takes else 0)
PY
    fi
    if [ "$status" = ok ] && [ "$mode" = presets ]; then
        # A program chosen from the host, and the values Ardour sets back after it, are no edit:
        # neither Ardour nor the plug-in's own state may call the preset changed.
        python3 - "$work/session/lantern.ardour" <<'PY' 2>&1 || { status="$status, chosen program marked as edited"; failures=$((failures + 1)); }
import base64, re, sys
session = open(sys.argv[1]).read()
bad = [m for m in re.findall(r'parameter-changed-since-last-preset="(\d)"', session) if m != "0"]
dirty = [m for c in re.findall(r"<chunk>([^<]+)</chunk>", session)
         for m in re.findall(rb'presetDirty="(\d)"', base64.b64decode(c)) if m != b"0"]
states = len(re.findall(r"<chunk>", session))
print("    saved states: %d, edited in Ardour: %d, dirty in the plug-in: %d" % (states, len(bad), len(dirty)))
sys.exit(1 if bad or dirty or states == 0 else 0)
PY
    fi
    report "run $run"
done

echo "$runs runs: $crashes crashed, $failures failed"
[ "$keep" = 1 ] && echo "logs in $scratch"
[ $crashes -eq 0 ] && [ $failures -eq 0 ]
