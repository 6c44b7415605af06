#!/usr/bin/env bash
# The built program started without a display. Its window cannot be built, which is a fatal
# error: exit code -1 (255) and the reason on standard error, nothing on standard output.
# Options that only print need no display.
# Usage: start_without_display.sh path/to/quavik
set -euo pipefail
program=$1
work=$(mktemp -d)
cleanup() {
  local status=$?
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# No X display, no Wayland display, and GTK kept to X11 so that it looks nowhere else.
headless() {
  timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11 "$program" "$@" \
    >"$work/out" 2>"$work/err"
}

status=0
headless || status=$?
echo "no display: exit code $status; standard error:"
cat "$work/err"
[ "$status" -eq 255 ] || fail "exit code $status, expected 255 (-1)"
grep -q "cannot open the display" "$work/err" || fail "standard error does not name the display"
grep -q "fatal error: 无法创建窗口“启动窗口”" "$work/err" ||
  fail "standard error does not report the window that cannot be built"
[ ! -s "$work/out" ] || fail "standard output is not empty: $(cat "$work/out")"

status=0
headless --version || status=$?
echo "--version without a display: exit code $status: $(cat "$work/out")"
[ "$status" -eq 0 ] || fail "--version ends with exit code $status: $(cat "$work/err")"
grep -Eq '^.+ [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "--version printed no version"
echo "PASS"
