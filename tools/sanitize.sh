#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# the Linux suite there, headless. Any sanitizer report fails the test that caused it; JUCE's own
# known reports are suppressed in tests/sanitizer/*.supp, each with its reason.
#
#   bash tools/sanitize.sh                 configure, build, run every test
#   bash tools/sanitize.sh -R Preset       extra arguments go to ctest
#
# LANTERN_JOBS sets the build's and ctest's parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${LANTERN_JOBS:-$(nproc)}"

# Lets checkouts in sibling folders share one compiler cache (as tools/build.sh does).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLANTERN_SANITIZE=address,undefined -DLANTERN_BUILD_BENCH=OFF
cmake --build build-asan --parallel "$jobs"

# The test executables carry these options themselves (tests/sanitizer/SanitizerOptions.cpp); the
# environment repeats them for what runs outside those executables, such as the standalone program
# the start-and-quit test launches.
supp="$PWD/tests/sanitizer"
export ASAN_OPTIONS="halt_on_error=1:print_stacktrace=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$supp/asan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp"

xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" "$@"
