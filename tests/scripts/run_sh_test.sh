#!/usr/bin/env bash
# scripts/run.sh as the README runs it, on a machine without a display: it writes the
# screenshot, and when it has ended, no process it started is left (the service, the program
# and its web-engine helpers, the virtual screen, the window manager) and no temporary file.
# Every process run.sh starts inherits a mark in its environment, which is how they are found;
# its temporary files go to a folder of their own (TMPDIR), which must be empty afterwards.
# Usage: run_sh_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
mark="$$-$RANDOM$RANDOM"

# The processes whose environment carries the mark.
marked_processes() {
  grep -lsaF -- "QUAVIK_RUN_TEST_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null |
    sed 's|^/proc/\([0-9]*\)/environ$|\1|' || true
}
describe() {  # describe PID...: "PID NAME" for each one still there
  local pid
  for pid in "$@"; do ps -o pid=,comm= -p "$pid" || true; done | tr '\n' ' '
}
cleanup() {
  local status=$? pid
  for pid in $(marked_processes); do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/tmp"
status=0
env -u DISPLAY TMPDIR="$work/tmp" QUAVIK_SCREENSHOT="$work/screenshot.png" \
  QUAVIK_RUN_TEST_MARK="$mark" bash "$source_dir/scripts/run.sh" >"$work/run.log" 2>&1 ||
  status=$?
tail -n 5 "$work/run.log"
[ "$status" -eq 0 ] || { cat "$work/run.log" >&2; fail "run.sh exited with code $status"; }
grep -q "^quavik exited with code 0$" "$work/run.log" || fail "the program did not end with code 0"

# A helper of the program's may take a moment to notice that the program has gone.
left=""
for _ in $(seq 1 50); do
  left=$(marked_processes)
  [ -z "$left" ] && break
  sleep 0.1
done
# (word splitting of $left into process IDs is wanted)
# shellcheck disable=SC2086
[ -z "$left" ] || fail "run.sh left processes running: $(describe $left)"

leftovers=$(find "$work/tmp" -mindepth 1 | head -n 20)
[ -z "$leftovers" ] || fail "run.sh left temporary files: $leftovers"

[ -s "$work/screenshot.png" ] || fail "run.sh wrote no screenshot"
size=$(identify -format '%wx%h' "$work/screenshot.png")
[ "$size" = "1920x1080" ] || fail "the screenshot is $size, expected the 1920x1080 screen"
echo "PASS"
