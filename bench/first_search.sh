#!/usr/bin/env bash
# The first search as a person makes it, against the later ones: a fresh start of the program
# as installed, with no settings, so that it starts its bundled service on the first sign of a
# search (or, with "external", pointed at a service started here before it, as the program was
# run before it had one); the three values typed key by key, 150 ms apart (xdotool), into
# the boxes clicked first; then a click on "开始选号" and, once the page is there, three more
# searches. Per run it records each key until the character is on the screen, and the click
# until the request reaches the service and until the page is loaded. (bench/memory.sh measures
# the memory after a search.)
#   Usage: bench/first_search.sh BUILD_DIR [RUNS] [external]
# (needs a display with a window manager)
# Prints one "key" and "search" line per measurement (for bench/run.sh).
set -euo pipefail
build=${1:-build}
runs=${2:-10}
external=${3:-}
program="$build/quavik"
service="$build/quavik-service"
key_gap=0.15
source "$(dirname "$0")/../scripts/lib/program.sh"      # program_window
source "$(dirname "$0")/../scripts/lib/search_demo.sh"  # the units' rectangles
source "$(dirname "$0")/../scripts/lib/service.sh"      # service_port
read_window_units "$build/window_units.txt"

work=$(mktemp -d)
service_pid="" program_pid="" stamper_pid=""
cleanup() {
  local pid
  for pid in $program_pid $service_pid $stamper_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $program_pid $service_pid $stamper_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

now_ns() { local t=$EPOCHREALTIME; echo "${t/./}000"; }

# The service's request log, each line stamped as it arrives: "<ns> GET /num.php?... 200". The
# bundled service's log comes through the program's standard error, with the program's trace.
stamp_lines() { while IFS= read -r line; do printf '%s %s\n' "$(now_ns)" "$line"; done; }
mkfifo "$work/service.fifo"
hosts=()
if [ "$external" = external ]; then
  "$service" --port 0 2>"$work/service.fifo" >"$work/service.out" &
  service_pid=$!
  stamp_lines <"$work/service.fifo" >"$work/requests.log" &
  stamper_pid=$!
  port=$(service_port "$work/service.out") || { echo "the service did not start" >&2; exit 1; }
  hosts=(QUAVIK_SEARCH_HOST="127.0.0.1:$port")
else
  mkdir -p "$work/config"  # no settings file: the bundled service is the search
  hosts=(XDG_CONFIG_HOME="$work/config")
fi

wait_for_line() {  # FILE PATTERN COUNT: waits (up to 30 s) until PATTERN occurs COUNT times
  local i
  for i in $(seq 1 3000); do
    [ "$(grep -c -- "$2" "$1" 2>/dev/null || true)" -ge "$3" ] && return 0
    sleep 0.01
  done
  echo "timed out waiting for \"$2\" in $1" >&2
  return 1
}
nth_stamp() { grep -- "$2" "$1" | sed -n "$3p" | sed -n 's/.* at \([0-9]*\) ns.*/\1/p'; }

# Screen position of a unit's centre: the window's client origin plus the unit's rectangle.
unit_centre() {  # NAME
  local left top width height
  read -r left top width height <<<"$(unit_rectangle "$1")"
  echo "$((origin_x + left + width / 2)) $((origin_y + top + height / 2))"
}

type_keys() {  # KEYS...: one key each, $key_gap apart, each stamped as it is sent
  local key
  for key in "$@"; do
    now_ns >>"$work/keys_sent"
    xdotool key --clearmodifiers "$key"
    sleep "$key_gap"
  done
}

click_at() { xdotool mousemove "$1" "$2" click 1; }

searches_done=0
for run in $(seq 1 "$runs"); do
  : >"$work/keys_sent"
  if [ "$external" = external ]; then
    env QUAVIK_TRACE_TIMING=1 "${hosts[@]}" "$program" 2>"$work/trace" &
    program_pid=$!
  else
    : >"$work/trace"
    env -u QUAVIK_SEARCH_HOST QUAVIK_TRACE_TIMING=1 "${hosts[@]}" "$program" 2>"$work/service.fifo" &
    program_pid=$!
    stamp_lines <"$work/service.fifo" | tee -a "$work/trace" | grep --line-buffered " GET " \
      >>"$work/requests.log" &
    stamper_pid=$!
  fi
  wait_for_line "$work/trace" "first paint" 1
  window=$(program_window "$program_pid")
  read -r origin_x origin_y <<<"$(client_origin "$window")"

  # Province, pattern and city, each box clicked first (as a person does), keys 150 ms apart.
  read -r x y < <(unit_centre 编辑框2); click_at "$x" "$y"; sleep "$key_gap"
  type_keys 1 0
  read -r x y < <(unit_centre 编辑框3); click_at "$x" "$y"; sleep "$key_gap"
  type_keys 1 0 1
  read -r x y < <(unit_centre 编辑框4); click_at "$x" "$y"; sleep "$key_gap"
  type_keys a a a a
  wait_for_line "$work/trace" "key shown" 9

  read -r bx by < <(unit_centre 按钮1)
  for search in 1 2 3 4; do
    clicked=$(now_ns)
    click_at "$bx" "$by"
    searches_done=$((searches_done + 1))
    wait_for_line "$work/requests.log" "GET /num.php" "$searches_done"
    wait_for_line "$work/trace" "page loaded" "$search"
    requested=$(grep -- "GET /num.php" "$work/requests.log" | sed -n "${searches_done}p" | cut -d' ' -f1)
    loaded=$(nth_stamp "$work/trace" "page loaded" "$search")
    echo "search $search $(((requested - clicked) / 1000)) $(((loaded - clicked) / 1000))"
    sleep 0.3
  done

  paste -d' ' "$work/keys_sent" <(grep "key shown" "$work/trace" | sed -n 's/.* at \([0-9]*\) ns.*/\1/p') |
    while read -r sent shown; do echo "key $(((shown - sent) / 1000))"; done
  warmed=$(nth_stamp "$work/trace" "engine warmed" 1)
  warming=$(nth_stamp "$work/trace" "engine warming" 1)
  [ -n "$warmed" ] && echo "warm $(((warmed - warming) / 1000))"

  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  if [ "$external" != external ]; then
    wait "$stamper_pid" 2>/dev/null || true
    stamper_pid=""
  fi
done
