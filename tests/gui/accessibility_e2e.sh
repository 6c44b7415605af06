#!/usr/bin/env bash
# The window as a screen reader sees it: the program on a private session bus with its own
# accessibility bus (AT-SPI), read by accessibility_probe.py (roles, names, labels, and the
# version label's announced changes).
# Usage: accessibility_e2e.sh path/to/quavik      (DISPLAY: a screen with a window manager)
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
session=""
cleanup() {
  local status=$?
  if [ -n "$session" ]; then
    kill "$session" 2>/dev/null || true
    wait "$session" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# A session bus of its own: the accessibility bus and its registry are started on demand
# inside it and end with it. The probe starts the program and ends it.
export NO_AT_BRIDGE=0
unset GTK_A11Y
# The buses' own chatter goes to a log, shown when the probe fails.
dbus-run-session -- /usr/bin/python3 "$here/accessibility_probe.py" "$program" 2>"$work/bus.log" &
session=$!
status=0
wait "$session" || status=$?
session=""
if [ "$status" -ne 0 ]; then
  cat "$work/bus.log" >&2
fi
exit "$status"
