#!/usr/bin/env bash
# Shows the program's notification-area icon on a virtual X display with a
# real tray host, and saves two screenshots: the icon in the tray and its
# menu opened by a right click. A tool for looking, not a CI check.
#
#   tools/tray-screenshot.sh [PROGRAM [ARGUMENTS...]]
#
# PROGRAM defaults to the executable of `make run` (build/release). Screenshots go to
# $OUT_DIR (default ./tray-screenshots): tray.png and menu.png.
#
# Needs these Debian 12 packages (not part of tools/install-deps.sh):
#   xvfb       the virtual X server (Xvfb)
#   trayer     the tray host, a freedesktop system tray
#   x11-apps   xwd, the screenshot
#   netpbm     xwdtopnm and pnmtopng, to turn it into a PNG
#   xdotool    the right click that opens the menu
#   apt-get install xvfb trayer x11-apps netpbm xdotool
#
# The program runs with private HOME and XDG folders, so it neither reads
# nor changes the real user's settings and log.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
program=${1:-$root/build/release/app/QuorvanTavoZavudidiredo}
[ $# -gt 0 ] && shift
out_dir=${OUT_DIR:-$PWD/tray-screenshots}
display_number=${DISPLAY_NUMBER:-99}
width=1024
height=768
tray_height=32

for tool in Xvfb trayer xwd xwdtopnm pnmtopng xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "missing $tool; install: apt-get install xvfb trayer x11-apps netpbm xdotool" >&2
    exit 2
  fi
done
if [ ! -x "$program" ]; then
  echo "no program at $program (build it first, or name it as the first argument)" >&2
  exit 2
fi

scratch=$(mktemp -d)
chmod 700 "$scratch"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY
Xvfb "$DISPLAY" -screen 0 "${width}x${height}x24" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
if ! wait_for 100 xdotool getdisplaygeometry; then
  echo "Xvfb did not start on $DISPLAY:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi

# A panel along the bottom edge, its icons at the right.
trayer --edge bottom --align right --widthtype request --height "$tray_height" \
  --SetDockType true --SetPartialStrut true --transparent false --tint 0x303030 \
  >"$scratch/trayer.log" 2>&1 &
pids+=($!)
if ! wait_for 100 xdotool search --class trayer; then
  echo "trayer did not start:" >&2
  cat "$scratch/trayer.log" >&2
  exit 1
fi

mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime"
chmod 700 "$scratch/runtime"
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb \
  "$program" "$@" >"$scratch/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

# The icon is embedded when trayer has grown a child window beside its own.
icon_embedded() {
  local panel
  panel=$(xdotool search --class trayer | head -n 1)
  [ -n "$panel" ] && [ "$(xdotool getwindowgeometry "$panel" | awk '/Geometry/ { split($2, s, "x"); print s[1] }')" -gt 1 ]
}
if ! wait_for 150 icon_embedded; then
  echo "no icon appeared in the tray; the program said:" >&2
  cat "$scratch/program.log" >&2
fi
# Let the first frame and any start-up pop-up settle.
sleep 2
if ! kill -0 "$program_pid" 2>/dev/null; then
  echo "the program ended; it said:" >&2
  cat "$scratch/program.log" >&2
  exit 1
fi

mkdir -p "$out_dir"
shot() {
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out_dir/$1"
  echo "$out_dir/$1"
}
shot tray.png

# A right click on the rightmost icon of the panel opens the program's menu.
xdotool mousemove $((width - tray_height / 2)) $((height - tray_height / 2)) click 3
sleep 1
shot menu.png
xdotool key Escape
