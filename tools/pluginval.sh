#!/usr/bin/env bash
# Validates the Linux VST3 with pluginval at strictness 10: once per fixed seed, then once with the
# test order shuffled. pluginval is not fetched or built here; pass the path of a pluginval binary.
#
#   tools/pluginval.sh /path/to/pluginval [plug-in, default build/Lantern_artefacts/Release/VST3/Lantern.vst3]
#
# Exits non-zero when any run fails; each run's log is kept in build/pluginval/.
set -uo pipefail
cd "$(dirname "$0")/.."

pluginval="${1:?usage: tools/pluginval.sh /path/to/pluginval [plugin]}"
plugin="${2:-build/Lantern_artefacts/Release/VST3/Lantern.vst3}"
seeds=(0x201e6c6 0x19daa5e 0x7507cec 0x8a2bc8 0x35b5b3a 0x1dae277 0x11 0x2222 0x333333 0x4444444)
logs=build/pluginval
mkdir -p "$logs"

run() {
    local name="$1"; shift
    if xvfb-run -a "$pluginval" --strictness-level 10 --timeout-ms 600000 "$@" --validate "$plugin" > "$logs/$name.log" 2>&1; then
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
run randomise --randomise
# Shuffled orders in which a program change with no editor open left the host showing old values.
# 0x465dc78 still fails with pluginval's JUCE 7.0.5 host on Linux, and is kept as a reminder: that
# host offers no run loop in its context, opens and closes the one editor it shows before the state
# test inside a single call of its own without running its loop, and passes values a plug-in sends
# through process to the controller but not to its own copy, so the waiting value restart has no
# moment to reach it that is not a call back from inside one of its calls.
for seed in 0x3876de5 0x465dc78; do
    run "randomise-$seed" --randomise --random-seed "$seed"
done

exit "$failed"
