#!/usr/bin/env bash
# Closing the window while an update check is still fetching: the program is pointed at an update
# server that takes the request and never answers; a user clicks 检测更新, waits until the server
# has the request, and presses Esc. The program must end with exit code 0, each of a few times
# (the transfer is stopped and its result dropped, never run against the released window).
# Usage: update_exit_e2e.sh path/to/quavik      (DISPLAY: a 1920 × 1080 screen with openbox)
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/search_demo.sh"  # program_window
program=$1
rounds=${QUAVIK_E2E_ROUNDS:-3}
work=$(mktemp -d)
pids=()
cleanup() {
  local status=$? pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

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
  client_x=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
  client_y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
  xdotool windowactivate --sync "$window"
  # 按钮2 "检测更新" at (912, 8), 128 × 32.
  xdotool mousemove --sync $((client_x + 976)) $((client_y + 24)) click 1
  held=0
  for _ in $(seq 1 300); do
    held=$(grep -c "^held GET /tazep" "$work/server.log" || true)
    [ "$held" -ge "$round" ] && break
    sleep 0.1
  done
  [ "$held" -ge "$round" ] || fail "round $round: the update check did not reach the server"

  xdotool windowactivate --sync "$window"
  xdotool key Escape
  status=0
  if ! timeout 30 tail --pid="$app" -f /dev/null; then
    fail "round $round: the program did not end after Esc"
  fi
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "round $round: exit code $status after Esc while the check was fetching"
  echo "round $round: exit code 0"
done
echo "PASS"
