#!/usr/bin/env bash
# under_openbox.sh <program> [arguments...]
# Runs a test program on a real X display, as a keeper's desktop shows it: its own Xvfb at
# 1366 x 768 (PELVARION_SCREEN=<width>x<height> for another size) and the openbox window manager, which frames every window with a title bar. Without
# Xvfb or openbox (scripts/setup installs both) it says so and ends with 77, which CTest counts as
# skipped. Xvfb and openbox are ended when the program ends; its exit code is the script's.
set -euo pipefail
for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pelvarion-openbox.XXXXXX")
xvfb_pid=""
wm_pid=""
. "$(dirname "${BASH_SOURCE[0]}")/stop.sh"
cleanup() {
  [ -z "$wm_pid" ] || kill -CONT "$wm_pid" 2>/dev/null || true
  stop "$wm_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients.
# Each fifo is opened for reading and writing at once, so that the reads below never wait past their
# time limit on a process that never writes.
mkfifo "$work/display" "$work/wm-ready"
exec 4<>"$work/display" 5<>"$work/wm-ready"
screen=${PELVARION_SCREEN:-1366x768}
case "$screen" in
  [0-9]*x[0-9]*) ;;
  *) echo "FAIL: PELVARION_SCREEN=$screen is not <width>x<height>" >&2; exit 1 ;;
esac
export PELVARION_SCREEN="$screen"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>&4 4>&- 5>&- 2>"$work/xvfb.log" &
xvfb_pid=$!
display=""
if ! read -r -t 90 display <&4 || [ -z "$display" ]; then
  cat "$work/xvfb.log" >&2
  echo "FAIL: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"

# openbox runs its start-up command once it manages the screen: the program starts then, never
# before the window manager would frame its windows.
openbox --sm-disable --startup "sh -c 'echo ready >\"$work/wm-ready\"'" 4>&- 5>&- >"$work/openbox.log" 2>&1 &
wm_pid=$!
ready=""
if ! read -r -t 90 ready <&5 || [ "$ready" != ready ]; then
  cat "$work/openbox.log" >&2
  echo "FAIL: openbox did not start" >&2
  exit 1
fi

exec 4>&- 5>&-
export QT_QPA_PLATFORM=xcb
# A test may hold the window manager a moment, as a busy machine does (SIGSTOP, then SIGCONT).
export PELVARION_WM_PID="$wm_pid"
status=0
"$@" || status=$?
exit "$status"
