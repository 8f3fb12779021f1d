#!/usr/bin/env bash
# Runs the program from a build folder.
set -euo pipefail
build_dir=${1:?usage: run.sh BUILD_DIR}
exec "$build_dir/app/QuorvanTavoZavudidiredo" "${@:2}"
