#!/usr/bin/env bash
# Validates the Linux VST3 with pluginval at strictness 10 and its default timeout, with every core
# kept busy (five busy loops a core; LANTERN_BUSY_LOOPS sets how many a core, 0 for none): once per
# fixed seed, then with the test order shuffled. pluginval is not fetched or built here; pass the
# path of a pluginval binary.
#
#   tools/pluginval.sh /path/to/pluginval [plug-in, default build/Lantern_artefacts/Release/VST3/Lantern.vst3]
#
# Exits non-zero when any run fails; each run's log is kept in build/pluginval/.
#
# What holds: every run passes. A value a host sets between two steps plays as its step and the
# host hears of it through one edit of that value, so "Parameter thread safety" costs no re-read
# of every value per value set: about 2 s alone and 16 s of its 30 s with five busy loops a core
# on 8 cores, where a re-read per value took past 30 s. A program or a state the host sets on its
# UI thread is answered inside its call, so "Plugin state restoration" compares against values the
# host has re-read. Other heavy work beside the busy loops (a build) can still push that test past
# its timeout: run the script on an otherwise idle machine.
set -uo pipefail
cd "$(dirname "$0")/.."

pluginval="${1:?usage: tools/pluginval.sh /path/to/pluginval [plugin]}"
plugin="${2:-build/Lantern_artefacts/Release/VST3/Lantern.vst3}"
seeds=(0x201e6c6 0x19daa5e 0x7507cec 0x8a2bc8 0x35b5b3a 0x1dae277 0x11 0x2222 0x333333 0x4444444)
logs=build/pluginval
mkdir -p "$logs"

# Each busy loop in a session of its own: with the kernel's autogroup scheduling the processes of
# one session share one slice of the processor, so loops in pluginval's session would starve
# pluginval alone instead of loading the machine as other programs do. A script's background job
# leads no process group, so setsid makes the new session in place and each pid kept here leads
# its loop's session and group. No signal to our group reaches them (an interrupt included): they
# are stopped by group as the script ends, however it ends, even while they are being started.
busy=()
stop_busy() {
    local pid
    for pid in "${busy[@]}"; do
        kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
}
trap stop_busy EXIT
for _ in $(seq 1 $(( $(nproc) * ${LANTERN_BUSY_LOOPS:-5} ))); do
    setsid bash -c 'while :; do :; done' &
    busy+=($!)
done

run() {
    local name="$1"; shift
    if xvfb-run -a "$pluginval" --strictness-level 10 "$@" --validate "$plugin" > "$logs/$name.log" 2>&1; then
        echo "pass  $name"
    else
        echo "FAIL  $name (see $logs/$name.log)"
        failed=1
    fi
}

failed=0
for seed in "${seeds[@]}"; do
    run "seed-$seed" --random-seed "$seed"
done
# Shuffled orders: two seeds that once left the host showing old values after a program change,
# then fifteen orders of pluginval's own choosing (each log names its seed).
for seed in 0x3876de5 0x465dc78; do
    run "randomise-$seed" --randomise --random-seed "$seed"
done
for n in $(seq 1 15); do
    run "randomise-$n" --randomise
done

exit "$failed"
