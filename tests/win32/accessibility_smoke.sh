#!/usr/bin/env bash
# The Windows program under Wine as a screen reader sees it: msaa_probe.exe starts it, reads
# every unit's Active Accessibility role and name from outside, presses 检测更新 and listens for
# the version label's announced name changes.
# Usage: accessibility_smoke.sh QUAVIK_EXE MSAA_PROBE_EXE
# Needs DISPLAY (a screen with a window manager), WINEPREFIX, and WINE, the Wine loader to use
# (default: wine). Every process it starts is ended before it returns.
set -euo pipefail

exe="$1"
probe="$2"
wine="${WINE:-wine}"
work="$(mktemp -d)"
probe_pid=""

cleanup() {
  if [ -n "$probe_pid" ] && kill -0 "$probe_pid" 2>/dev/null; then
    kill "$probe_pid" 2>/dev/null || true
    wait "$probe_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The probe starts the program itself (its update host a socket of the probe's), inside a job
# that ends the program with the probe. It waits up to two minutes for the window and one
# minute for each announcement.
status=0
timeout 300 "$wine" "$probe" "$exe" >"$work/probe.out" 2>"$work/probe.err" &
probe_pid=$!
wait "$probe_pid" || status=$?
probe_pid=""
tr -d '\r' <"$work/probe.out"
if [ "$status" -ne 0 ]; then
  echo "accessibility: the probe ended with $status" >&2
  sed -n '1,40p' "$work/probe.err" >&2
fi
exit "$status"
