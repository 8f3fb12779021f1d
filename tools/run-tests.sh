#!/usr/bin/env bash
# Runs the whole suite of a build folder under ctest, with no display.
#
#   JOBS=N    tests run side by side (default: the number of cores)
#   REPEAT=N  every test runs up to N times and the run stops at its first
#             failure (default 1), to catch tests that fail only now and then
#
# Further arguments go to ctest, e.g. `-L calls` for one area:
#   REPEAT=5 JOBS=16 tools/run-tests.sh build/asan -L calls
set -euo pipefail
build_dir=${1:?usage: [JOBS=N] [REPEAT=N] run-tests.sh BUILD_DIR [ctest arguments]}
shift
here=$(cd "$(dirname "$0")" && pwd)

jobs=${JOBS:-$(nproc)}
repeat=${REPEAT:-1}
for value in "$jobs" "$repeat"; do
    if ! [[ $value =~ ^[1-9][0-9]*$ ]]; then
        echo "run-tests.sh: JOBS and REPEAT take a whole number from 1 up, not '$value'." >&2
        exit 2
    fi
done

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --repeat "until-fail:$repeat" --timeout 300 "$@"
