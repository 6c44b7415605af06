#!/usr/bin/env bash
# The program's command line without any display: --help prints the usage on standard output
# and exits 0, an unknown option or argument prints the usage on standard error and exits 2,
# --version prints the name and version from the program's own file.
# Usage: command_line.sh path/to/quavik
set -euo pipefail
program=$1
work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

failures=0
check() {  # check NAME CONDITION-COMMAND...
  local name=$1
  shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
# run NAME ARGS...: the program without a display; its status in $status, output in $work/NAME.*
run() {
  local name=$1
  shift
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$program" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
}

run help --help
check "--help exits 0 (got $status)" test "$status" -eq 0
check "--help prints the usage" grep -q "^Usage: quavik" "$work/help.out"
for part in QUAVIK_SEARCH_HOST QUAVIK_UPDATE_HOST quavik/quavik.conf /etc/quavik/quavik.conf; do
  check "--help names $part" grep -qF "$part" "$work/help.out"
done
check "--help writes nothing on standard error" test ! -s "$work/help.err"

run short -h
check "-h prints the same usage" cmp -s "$work/help.out" "$work/short.out"

for bad in --no-such-option -x extra; do
  run bad "$bad"
  check "'$bad' exits 2 (got $status)" test "$status" -eq 2
  check "'$bad' prints nothing on standard output" test ! -s "$work/bad.out"
  check "'$bad' is named on standard error" grep -qF "'$bad'" "$work/bad.err"
  check "'$bad' prints the usage on standard error" grep -q "^Usage: quavik" "$work/bad.err"
done

run version --version
check "--version exits 0 (got $status)" test "$status" -eq 0
check "--version prints one line with a version" grep -qE "^.+ [0-9]+(\.[0-9]+)*$" "$work/version.out"

# Without options the program needs a display; without one it says so and ends with the fatal
# error's code instead of opening nothing quietly: the start-up runs on to the fatal error of a
# start window that cannot be built.
run window
check "no display is a fatal error (got $status)" test "$status" -eq 255
check "no display is reported" grep -q "display" "$work/window.err"
check "no display: the window that cannot be built is named" \
  grep -qF "fatal error: 无法创建窗口“启动窗口”" "$work/window.err"
check "no display: nothing on standard output" test ! -s "$work/window.out"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "PASS"
