# Sourced by the test scripts that start processes of their own: ending them, and waiting for what
# they do with bounds that hold on a loaded two-core machine.
stop() { # ends one of our processes: TERM, then KILL if it is still there after 10 s
  [ -n "$1" ] || return 0
  if kill -0 "$1" 2>/dev/null; then
    kill -TERM "$1" 2>/dev/null || true
    wait_until 10 eval "! kill -0 $1 2>/dev/null" || kill -KILL "$1" 2>/dev/null || true
  fi
  wait "$1" 2>/dev/null || true
}
# Looks at <command...> every tenth of a second until it holds; false once <seconds> have passed
# without it. The bound is one only a fault reaches: the wait ends with the event.
wait_until() { # wait_until <seconds> <command...>
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
# Whether <command...> holds at every look for <seconds>: a rule that must last, not an event awaited.
holds_for() { # holds_for <seconds> <command...>
  local now=${EPOCHREALTIME//[.,]/}
  local until=$((now + $1 * 1000000))
  shift
  while [ "${EPOCHREALTIME//[.,]/}" -lt "$until" ]; do
    "$@" || return 1
    sleep 0.1
  done
  "$@"
}
