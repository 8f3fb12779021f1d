#!/usr/bin/env bash
# Runs the program from a build folder. When no server of the user's own is
# configured, it starts the bundled demo server on 127.0.0.1:7778, points the
# program's settings at it (user "demo", automatic login) and stops it again
# when the program exits.
set -euo pipefail
build_dir=${1:?usage: run.sh BUILD_DIR [program arguments]}
shift
program="$build_dir/app/QuorvanTavoZavudidiredo"
demo="$build_dir/tools/demo-server/quorvan-demo-server"
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Quorvan/Quorvan Tavo Zavudidiredo"

if [[ ! -x "$program" ]]; then
    echo "run.sh: $program is missing; build it first (make app)." >&2
    exit 1
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the tray icon and its windows cannot be"
    echo "shown, so the program runs on Qt's offscreen platform. Follow it in its log."
    export QT_QPA_PLATFORM=offscreen
fi
echo "Program log: $data_dir/VelkTavoZavudidiredo.log"

seed=0
if [[ -x "$demo" ]]; then
    "$demo" --seed-settings || seed=$?
else
    seed=3
fi
if [[ $seed -eq 3 ]]; then
    exec "$program" "$@"
elif [[ $seed -ne 0 ]]; then
    echo "run.sh: the demo settings could not be written (code $seed)." >&2
    exit 1
fi

mkdir -p "$data_dir"
demo_log="$data_dir/quorvan-demo-server.log"
"$demo" >"$demo_log" 2>&1 &
demo_pid=$!
stop_demo() {
    if kill -0 "$demo_pid" 2>/dev/null; then
        kill -TERM "$demo_pid" 2>/dev/null || true
        wait "$demo_pid" 2>/dev/null || true
    fi
}
trap stop_demo EXIT

# Wait until it listens, or report why it could not.
for _ in $(seq 50); do
    grep -q "listening" "$demo_log" 2>/dev/null && break
    if ! kill -0 "$demo_pid" 2>/dev/null; then
        echo "run.sh: the demo server did not start:" >&2
        cat "$demo_log" >&2
        exit 1
    fi
    sleep 0.1
done
echo "Demo server on 127.0.0.1:7778 (log: $demo_log); it plays an incoming call every 30 s."
echo "Each call starts the configured call action, which prints the caller here."

status=0
"$program" "$@" || status=$?
exit $status
