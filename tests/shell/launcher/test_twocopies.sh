#!/usr/bin/env bash
# test_twocopies.sh <pelvarion> <pelvarion-server> <server root>
# Run by tests/support/under_openbox.sh: two copies of the program on one data folder, as two
# sessions of one keeper (or two computers sharing a home) start them: each with a runtime folder of
# its own, run by an ordinary account (root's own pass through every file mode: a test run as root
# runs them as "nobody"). The lock file the first finds was left read-only by a run under another
# account, and is made read-only again while the first runs: a kernel lock needs no write access.
# The second must not open its launcher: it says the program is already running, writes nothing into
# the data folder and ends once answered; the first keeps running and keeps its lock. Then the same
# with two accounts sharing one data folder, the first run under umask 077.
set -euo pipefail
program=$1
server=$2
server_root=$3
for tool in xdotool xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pelvarion-twocopies.XXXXXX")
first="" second="" server_pid=""
. "$(dirname "${BASH_SOURCE[0]}")/../../support/stop.sh"
cleanup() {
  stop "$second"
  stop "$first"
  stop "$server_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Every wait below ends with its event; its bound is one only a fault reaches on a loaded machine.
bound=90

# The stand-in server on a free port, so that the first copy reaches its launcher as a keeper's does.
"$server" --port 0 --root "$server_root" >"$work/server.log" 2>&1 &
server_pid=$!
server_port() { sed -n 's|.*http://127\.0\.0\.1:\([0-9][0-9]*\).*|\1|p' "$work/server.log" | head -n 1; }
wait_until "$bound" eval '[ -n "$(server_port)" ]' || { cat "$work/server.log"; fail "the stand-in server did not start"; }
port=$(server_port)

data="$work/data/Pelvarion"
mkdir -p "$work/home" "$data" "$work/config/Pelvarion" "$work/runtime-1" "$work/runtime-2"
chmod 700 "$work/runtime-1" "$work/runtime-2"
# A keeper who has used the program before: an identifier, so that no first-start question waits.
printf '[General]\nUserID=Recif-Deux\n' >"$work/config/Pelvarion/Pelvarion.conf"
# The lock file a run under another account (or under sudo) left, read-only for this keeper.
printf '4242\nPelvarion\nailleurs\n' >"$data/Pelvarion.lock"
chmod 444 "$data/Pelvarion.lock"
keeper=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: setpriv is not installed"; exit 77; }
  keeper=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
  chown -R 65534:65534 "$work/home" "$work/data" "$work/config" "$work/runtime-1" "$work/runtime-2"
  chown 0:0 "$data/Pelvarion.lock"
fi
data_home="$work/data"
start() { # start <runtime folder> <output>: one copy of the program, in the background
  env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
    XDG_DATA_HOME="$data_home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_RUNTIME_DIR="$1" LANG=C.UTF-8 PELVARION_SERVER_ROOT="http://127.0.0.1:$port" \
    "${keeper[@]}" "$program" >"$2" 2>&1 &
}
windows_of() { # the mapped top-level windows of a process
  xdotool search --all --onlyvisible --pid "$1" --name '.*' 2>/dev/null || true
}
window_type() { # the window's own type: the first of the list (the others are fallbacks)
  xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*= \([A-Z_]*\).*/\1/p'
}
shows_launcher() { # shows_launcher <pid> <output> <which copy>: sets $launcher once it shows
  local deadline=$((SECONDS + bound)) w
  launcher=""
  while :; do
    kill -0 "$1" 2>/dev/null || { cat "$2"; fail "$3 ended"; }
    for w in $(windows_of "$1"); do
      [ "$(window_type "$w")" = "_NET_WM_WINDOW_TYPE_NORMAL" ] && launcher=$w
    done
    [ -n "$launcher" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || fail "$3 showed no launcher in $bound s"
    sleep 0.1
  done
}
shows_refusal() { # shows_refusal <pid> <output> <which copy>: sets $box once it shows, opening no main window
  local deadline=$((SECONDS + bound)) w type
  box=""
  while :; do
    kill -0 "$1" 2>/dev/null || { cat "$2"; fail "$3 ended without a word"; }
    for w in $(windows_of "$1"); do
      type=$(window_type "$w")
      [ "$type" = "_NET_WM_WINDOW_TYPE_NORMAL" ] && fail "$3 opened a main window"
      [ "$type" = "_NET_WM_WINDOW_TYPE_DIALOG" ] && box=$w
    done
    [ -n "$box" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || { cat "$2"; fail "$3 showed no message in $bound s"; }
    sleep 0.1
  done
}
ended() { # ended <pid>: the process ends within the bound
  wait_until "$bound" eval "! kill -0 $1 2>/dev/null"
}

start "$work/runtime-1" "$work/first.log"
first=$!
shows_launcher "$first" "$work/first.log" "the first copy"
grep -q "^$first\$" <(head -n 1 "$data/Pelvarion.lock") || fail "the lock does not name the first copy"
starts_before=$(grep -c "Start Log" "$data/Log")
# Read-only again while the first runs: the second can only open it for reading.
chmod 444 "$data/Pelvarion.lock"

start "$work/runtime-2" "$work/second.log"
second=$!
shows_refusal "$second" "$work/second.log" "the second copy"
[ "$(xdotool getwindowname "$box")" = "Pelvarion 240502" ] || fail "the second copy's box is titled $(xdotool getwindowname "$box")"

# The keeper answers the box: the second copy ends, having written nothing.
xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
ended "$second" || fail "the second copy did not end once its box was answered"
status=0
wait "$second" || status=$?
second=""
[ "$status" = 0 ] || fail "the second copy ended with $status"
[ "$(grep -c "Start Log" "$data/Log")" = "$starts_before" ] || fail "the second copy wrote into the journal"

# The first runs on, looked at a while after the second ended.
holds_for 1 kill -0 "$first" 2>/dev/null || fail "the first copy ended"
xdotool search --onlyvisible --pid "$first" --name '.*' | grep -qx "$launcher" || fail "the first copy's launcher is gone"
grep -q "^$first\$" <(head -n 1 "$data/Pelvarion.lock") || fail "the first copy lost its lock"
echo "a second copy on the same data folder was refused; the first runs on"

# A lock file the first copy makes itself, under a umask that shuts every other account out (077),
# is readable by all the same: a copy run by another account sharing the data folder opens it, finds
# it held and does not run. Only root can run the two accounts.
stop "$first"
first=""
if [ "$(id -u)" != 0 ]; then
  echo "the copies of two accounts are not tried: the test does not run as root"
  exit 0
fi
data_home="$work/shared"
data="$data_home/Pelvarion"
mkdir -p "$data" "$work/runtime-3" "$work/runtime-4"
chmod 755 "$data_home"
chmod 777 "$data" # a folder both accounts write in
chmod 700 "$work/runtime-3" "$work/runtime-4"
chown 65534:65534 "$work/runtime-3"
chown 65533:65533 "$work/runtime-4"
chmod -R a+rwX "$work/home" "$work/config" # the second account's settings are the same keeper's
keeper=(setpriv --reuid=65534 --regid=65534 --clear-groups)
( umask 077; exec env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
    XDG_DATA_HOME="$data_home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_RUNTIME_DIR="$work/runtime-3" LANG=C.UTF-8 PELVARION_SERVER_ROOT="http://127.0.0.1:$port" \
    "${keeper[@]}" "$program" >"$work/third.log" 2>&1 ) &
first=$!
shows_launcher "$first" "$work/third.log" "the copy run under umask 077"
[ "$(stat -c %a "$data/Pelvarion.lock")" = 644 ] || fail "the lock file made under umask 077 is $(stat -c %a "$data/Pelvarion.lock")"

starts_before=$(grep -c "Start Log" "$data/Log")
keeper=(setpriv --reuid=65533 --regid=65533 --clear-groups)
start "$work/runtime-4" "$work/fourth.log"
second=$!
shows_refusal "$second" "$work/fourth.log" "the other account's copy"
xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
ended "$second" || fail "the other account's copy did not end once its box was answered"
second=""
[ "$(grep -c "Start Log" "$data/Log")" = "$starts_before" ] || fail "the other account's copy wrote into the journal"
kill -0 "$first" 2>/dev/null || fail "the first account's copy ended"
grep -q "^$first\$" <(head -n 1 "$data/Pelvarion.lock") || fail "the first account's copy lost its lock"
[ "$(stat -c %u "$data/Pelvarion.lock")" = 65534 ] || fail "the lock file was replaced"
echo "a copy of another account on a shared data folder was refused too"
