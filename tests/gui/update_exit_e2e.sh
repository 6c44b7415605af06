#!/usr/bin/env bash
# Closing the window while an update check is still fetching: the program is pointed at an update
# server that takes the request and never answers; a user clicks 检测更新, waits until the server
# has the request, and presses Esc. The program must end with exit code 0, each of a few times
# (the transfer is stopped and its result dropped, never run against the released window).
# Usage: update_exit_e2e.sh path/to/quavik path/to/window_units.txt
#   (DISPLAY: a 1920 × 1080 screen with openbox)
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/program.sh"
source "$(dirname "$0")/../../scripts/lib/search_demo.sh"  # click_unit
program=$1
units=$2
rounds=${QUAVIK_E2E_ROUNDS:-3}
work=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  end_processes "${pids[@]}"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
read_window_units "$units"

# The stalling server: writes its port, then one line per request it holds.
cat >"$work/stall.py" <<'PY'
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
held = []
while True:
    connection, _ = listener.accept()
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(4096)
        if not chunk:
            break
        data += chunk
    held.append(connection)  # never answered, never closed
    print("held " + data.split(b"\r\n", 1)[0].decode("ascii", "replace"), flush=True)
PY
python3 -u "$work/stall.py" >"$work/server.log" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 1 100); do
  port=$(head -n 1 "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || fail "the stalling server did not start"

for round in $(seq 1 "$rounds"); do
  QUAVIK_UPDATE_HOST="127.0.0.1:$port" "$program" &
  app=$!
  pids+=($app)
  window=$(program_window "$app")
  [ -n "$window" ] || fail "round $round: no window appeared"
  xdotool windowactivate --sync "$window"
  click_unit "$window" 按钮2  # 检测更新
  held=0
  for _ in $(seq 1 300); do
    held=$(grep -c "^held GET /tazep" "$work/server.log" || true)
    [ "$held" -ge "$round" ] && break
    sleep 0.1
  done
  [ "$held" -ge "$round" ] || fail "round $round: the update check did not reach the server"

  end_with_escape "$window" "$app" 30 || fail "round $round: the program did not end after Esc"
  [ "$program_status" -eq 0 ] ||
    fail "round $round: exit code $program_status after Esc while the check was fetching"
  echo "round $round: exit code 0"
done
echo "PASS"
