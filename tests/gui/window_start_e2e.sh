#!/usr/bin/env bash
# The built program started again and again, each time on a virtual screen of its own (the first
# window a window manager frames is where the order of its messages varies most): every start
# gives the same outer rectangle of the frame.
# Usage: window_start_e2e.sh path/to/quavik SCREEN WINDOW_MANAGER STARTS EXPECTED
#   SCREEN          WIDTHxHEIGHT of the virtual screen
#   WINDOW_MANAGER  openbox, or none (the window then stands exactly where the program put it)
#   STARTS          how many times to start the program
#   EXPECTED        the outer rectangle, "X,Y WIDTHxHEIGHT"
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/program.sh"
program=$1
screen=$2
window_manager=$3
starts=$4
expected=$5
source "$(dirname "$0")/../../scripts/lib/display.sh"

app=""
stop_program() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
  fi
}
cleanup() {
  local status=$?
  stop_program
  stop_virtual_display
  exit "$status"
}
trap cleanup EXIT

# OUTER: the frame's outer rectangle, "X,Y WIDTHxHEIGHT": the client area grown by the frame
# extents the window manager reports (no frame without a window manager).
outer_rectangle() {
  local window=$1 info extents left=0 right=0 top=0 bottom=0
  if [ "$window_manager" = openbox ]; then
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    if [ -z "$extents" ]; then
      OUTER="(no frame extents yet)"
      return
    fi
    IFS=, read -r left right top bottom <<<"$extents"
  fi
  info=$(xwininfo -id "$window" 2>/dev/null) || { OUTER="(no window)"; return; }
  local x y width height
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/.*Width: *//p' <<<"$info")
  height=$(sed -n 's/.*Height: *//p' <<<"$info")
  OUTER="$((x - left)),$((y - top)) $((width + left + right))x$((height + top + bottom))"
}

wm_option=()
[ "$window_manager" = none ] && wm_option=(--no-window-manager)
failed=()
for start in $(seq 1 "$starts"); do
  start_virtual_display "$screen" "${wm_option[@]}"
  "$program" &
  app=$!
  window=$(program_window "$app")
  [ -n "$window" ] || { echo "FAIL: start $start: no window appeared" >&2; exit 1; }
  # The toolkit may still be fitting the frame to the extents the window manager reports: wait
  # until the rectangle is the expected one on two reads in a row, or give up after 10 s.
  matches=0
  for _ in $(seq 1 200); do
    outer_rectangle "$window"
    if [ "$OUTER" = "$expected" ]; then
      matches=$((matches + 1))
      [ $matches -eq 2 ] && break
    else
      matches=0
    fi
    sleep 0.05
  done
  echo "start $start on $screen ($window_manager): outer rectangle $OUTER"
  [ "$OUTER" = "$expected" ] || failed+=("start $start: $OUTER")
  stop_program
  stop_virtual_display
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAIL: expected the outer rectangle $expected on every start; ${#failed[@]} of $starts differ:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "PASS"
