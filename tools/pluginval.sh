#!/usr/bin/env bash
# Validates the Linux VST3 with pluginval at strictness 10: once per fixed seed, then with the test
# order shuffled. pluginval is not fetched or built here; pass the path of a pluginval binary.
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
# Shuffled orders: two seeds that once left the host showing old values after a program change,
# then fifteen orders of pluginval's own choosing (each log names its seed). They pass because the
# plug-in answers a program or a state the host sets on its UI thread inside that call, and a value
# the host left between two steps as the step that plays. One order (0x10a3eb0), in a batch run
# five at a time, once ended with one value of the host's copy other than the plug-in's in "Plugin
# state restoration"; it passed three of three alone since, and is not yet traced: rerun a failing
# order's seed (its log names it) to see whether it repeats.
for seed in 0x3876de5 0x465dc78; do
    run "randomise-$seed" --randomise --random-seed "$seed"
done
for n in $(seq 1 15); do
    run "randomise-$n" --randomise
done

exit "$failed"
