#!/usr/bin/env bash
# Resident memory and wake-ups of the logged-in program at rest, beside a bare
# Qt Widgets tray program on the same display. Not part of CI.
#
#     bench/rest/measure-rest.sh [BUILD_DIR]      (default: build/rest)
#
# Builds the program, the demo server and the bare tray program (Release) in
# BUILD_DIR, runs them with private HOME and XDG folders on the offscreen
# platform (or the display QT_QPA_PLATFORM names), lets the program log in to
# the demo server on 127.0.0.1:7778 and take one demo call, then reads both
# processes' resident memory (/proc/PID/status, smaps_rollup) and counts their
# context switches (every thread's voluntary and involuntary switches: each is
# a wake-up) over SECONDS (default 30). The keepalives the program sent in
# that window are counted from the demo server's log, so that the wake-ups
# besides them can be read off. Prints the largest mappings by resident size
# for both, so a difference can be traced to a library.
#
# Environment: SECONDS_AT_REST (30), JOBS (2), KEEP=1 keeps the temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/rest}
window=${SECONDS_AT_REST:-30}
jobs=${JOBS:-2}
platform=${QT_QPA_PLATFORM:-offscreen}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVAN_BUILD_APP=ON \
      -DQUORVAN_BUILD_TESTS=OFF -DQUORVAN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target QuorvanTavoZavudidiredo quorvan-demo-server bench_bare_tray >/dev/null

program="$build/app/QuorvanTavoZavudidiredo"
demo="$build/tools/demo-server/quorvan-demo-server"
bare="$build/bench/bench_bare_tray"

if (exec 3<>/dev/tcp/127.0.0.1/7778) 2>/dev/null; then
    echo "measure-rest: 127.0.0.1:7778 is taken; the program always dials that port." >&2
    exit 1
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [[ ${KEEP:-0} == 1 ]] && echo "kept $scratch" || rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch"/{home,config,data,cache,runtime}
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM="$platform"
unset DBUS_SESSION_BUS_ADDRESS

# Waits up to $2 seconds for file $1 to hold text $3.
wait_for() {
    for _ in $(seq $(($2 * 10))); do
        grep -qF -- "$3" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "measure-rest: no '$3' in $1 within $2 s" >&2
    cat "$1" >&2 || true
    return 1
}

# Every thread's context switches so far.
switches() {
    local total=0 n
    for status in /proc/"$1"/task/*/status; do
        n=$(awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' "$status" 2>/dev/null || echo 0)
        total=$((total + n))
    done
    echo "$total"
}

# "tid name switches" per thread, for the detail below the totals.
thread_switches() {
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(tr -d ' ' <"$task/comm" 2>/dev/null)" \
            "$(awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' "$task/status" 2>/dev/null)"
    done | sort
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
pss_kb() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup"; }

# Resident kB by mapped file (anonymous memory and the heap as one line each).
smaps_by_file() {
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anonymous]"; sub(/.*\//, "", name); next }
        /^Rss:/ { rss[name] += $2 }
        END { for (n in rss) if (rss[n] > 0) printf "%8d kB  %s\n", rss[n], n }
    ' "/proc/$1/smaps" | sort -rn
}

measure() { # pid label
    local before after
    before=$(thread_switches "$1")
    local b=$(switches "$1")
    sleep "$window"
    local a=$(switches "$1")
    after=$(thread_switches "$1")
    echo "$((a - b))"
    {
        echo "== $2: wake-ups per thread over $window s"
        # A thread started in the window counts from 0.
        join -a 2 -e 0 -o 2.2,1.3,2.3 <(echo "$before") <(echo "$after") 2>/dev/null |
            awk '{ d = $3 - $2; if (d > 0) printf "   %-20s %d\n", $1, d }'
    } >>"$scratch/detail"
}

# The bare tray program.
"$bare" &
bare_pid=$!
pids+=("$bare_pid")
sleep 3
bare_wakeups=$(measure "$bare_pid" "bare tray")
bare_rss=$(rss_kb "$bare_pid")
bare_pss=$(pss_kb "$bare_pid")
smaps_by_file "$bare_pid" >"$scratch/bare.smaps"

# The program, logged in to the demo server, after one call.
"$demo" --seed-settings >/dev/null
"$demo" --port 7778 --interval 3600 >"$scratch/demo.log" 2>&1 &
pids+=("$!")
wait_for "$scratch/demo.log" 10 "listening"
"$program" >"$scratch/program.out" 2>&1 &
program_pid=$!
pids+=("$program_pid")
wait_for "$scratch/demo.log" 60 "demo call 1 cleared"
sleep 5
keepalives_before=$(grep -c '<keepalive' "$scratch/demo.log" || true)
program_wakeups=$(measure "$program_pid" "program")
keepalives=$(($(grep -c '<keepalive' "$scratch/demo.log" || true) - keepalives_before))
program_rss=$(rss_kb "$program_pid")
program_pss=$(pss_kb "$program_pid")
smaps_by_file "$program_pid" >"$scratch/program.smaps"

if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "measure-rest: the program ended during the measurement" >&2
    exit 1
fi

echo "platform: $platform; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'resident memory at rest:  program %d kB (Pss %d kB), bare tray %d kB (Pss %d kB), ratio %s (goal <= 1.3)\n' \
    "$program_rss" "$program_pss" "$bare_rss" "$bare_pss" "$(awk -v a="$program_rss" -v b="$bare_rss" 'BEGIN { printf "%.2f", a / b }')"
printf 'wake-ups over %d s:       program %d (%s/s), bare tray %d (%s/s); keepalives sent in the window: %d\n' \
    "$window" "$program_wakeups" "$(awk -v a="$program_wakeups" -v s="$window" 'BEGIN { printf "%.2f", a / s }')" \
    "$bare_wakeups" "$(awk -v a="$bare_wakeups" -v s="$window" 'BEGIN { printf "%.2f", a / s }')" "$keepalives"
echo
cat "$scratch/detail"
echo
echo "== resident kB by mapping, program | bare tray (largest 25)"
paste <(head -25 "$scratch/program.smaps") <(head -25 "$scratch/bare.smaps") | expand -t 48
echo
echo "== mapped by the program only"
comm -23 <(awk '{ print $3 }' "$scratch/program.smaps" | sort) <(awk '{ print $3 }' "$scratch/bare.smaps" | sort) |
    while read -r name; do grep -F "  $name" "$scratch/program.smaps" | head -1; done | sort -rn
