#!/usr/bin/env bash
# Runs the program from a build folder.
#
# - A copy of the program that runs already for this user is reported and
#   nothing is started (exit code 0).
# - When the user has no settings file yet, demo settings are written that
#   point the program at the bundled demo server (127.0.0.1:7778, user "demo",
#   automatic login). A settings file that exists is never changed.
# - Whenever the settings name the demo server, it is started beside the
#   program and stopped when the program exits. When its port is taken by
#   another process, that is reported and nothing is started (exit code 1).
set -euo pipefail
build_dir=${1:?usage: run.sh BUILD_DIR [program arguments]}
shift
program="$build_dir/app/QuorvanTavoZavudidiredo"
demo="$build_dir/tools/demo-server/quorvan-demo-server"
demo_port=7778
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Quorvan/Quorvan Tavo Zavudidiredo"

if [[ ! -x "$program" ]]; then
    echo "run.sh: $program is missing; build it first (make app)." >&2
    exit 1
fi

if [[ -x "$demo" ]] && "$demo" --program-running; then
    echo "Quorvan Tavo Zavudidiredo is already running for this user (see its tray icon); nothing was started."
    echo "To restart it, choose Exit in its tray menu and run this again."
    exit 0
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the tray icon and its windows cannot be"
    echo "shown, so the program runs on Qt's offscreen platform. Follow it in its log. A call's pop-up cannot be"
    echo "accepted there, so only the line of a call's end prints."
    export QT_QPA_PLATFORM=offscreen
fi
echo "Program log: $data_dir/VelkTavoZavudidiredo.log"

# 0: demo settings written; 4: the settings name the demo server; 3: they
# name another server or none, so the program runs alone.
seed=3
if [[ -x "$demo" ]]; then
    seed=0
    "$demo" --seed-settings || seed=$?
fi
if [[ $seed -eq 3 ]]; then
    exec "$program" "$@"
elif [[ $seed -ne 0 && $seed -ne 4 ]]; then
    echo "run.sh: the demo settings could not be written (code $seed)." >&2
    exit 1
fi

if (exec 3<>"/dev/tcp/127.0.0.1/$demo_port") 2>/dev/null; then
    echo "run.sh: 127.0.0.1 port $demo_port is taken by another process (a demo server left from an earlier" >&2
    echo "run?), so the demo server cannot start. 'ss -ltnp sport = :$demo_port' shows which process it is." >&2
    exit 1
fi

mkdir -p "$data_dir"
demo_log="$data_dir/quorvan-demo-server.log"
"$demo" --port "$demo_port" >"$demo_log" 2>&1 &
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
echo "Demo server on 127.0.0.1:$demo_port (log: $demo_log); it plays an incoming call every 30 s."
echo "Each call pops up above the tray icon while it rings. The call actions print here: the caller and the"
echo "global call id when you accept the pop-up, the call id and the duration when the call ends (two different"
echo "ids of one call; see README.md)."

status=0
"$program" "$@" || status=$?
exit $status
