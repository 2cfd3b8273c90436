#!/usr/bin/env bash
# scripts/run with its port held by another program: it says so and starts neither the stand-in nor
# the program, and nothing reaches the other program.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$1
work=$(mktemp -d)
trap 'kill "$holder" 2>/dev/null || true; rm -rf "$work"' EXIT

# Another program: it listens on a free port and notes every connection it is given.
python3 - "$work" <<'PY' &
import socket, sys, os
work = sys.argv[1]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
with open(os.path.join(work, "port.tmp"), "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
while True:
    c, _ = s.accept()
    data = c.recv(4096)
    if data:
        with open(os.path.join(work, "requests"), "ab") as f:
            f.write(data)
    c.close()
PY
holder=$!
. "$source_dir/tests/support/stop.sh"
wait_until 90 test -f "$work/port" || { echo "FAIL: the other program did not listen"; exit 1; }
port=$(cat "$work/port")

status=0
# Offscreen: were it started by a fault, the program shows on no one's display.
DISPLAY=:none QT_QPA_PLATFORM=offscreen BUILD_DIR="$build_dir" PELVARION_PORT="$port" timeout 120 "$source_dir/scripts/run" \
  >"$work/out" 2>&1 || status=$?
cat "$work/out"
fail=0
[ "$status" -eq 1 ] || { echo "FAIL: scripts/run ended with $status, expected 1"; fail=1; }
grep -q "port $port is already taken" "$work/out" || { echo "FAIL: the taken port is not told"; fail=1; }
if [ -s "$work/requests" ]; then
  echo "FAIL: the other program was sent:"; cat "$work/requests"; fail=1
fi
if pgrep -f "pelvarion-server --port $port" >/dev/null; then
  echo "FAIL: a stand-in was left running"; fail=1
fi
exit $fail
