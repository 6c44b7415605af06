#!/usr/bin/env bash
# Memory of all processes once a result page is shown: the program (its window, the web engine's
# page and network processes and whatever else it started) after one search typed into its
# window, against a bare frame holding one default wxWebView that loads the same page
# (bench_bare_web_view), as it comes and with the engine's compositing turned off
# (WEBKIT_DISABLE_COMPOSITING_MODE=1). The three run in turn, RUNS times, against one service.
# Each is measured SETTLE seconds (default 2) after its page has loaded: the resident set (RSS)
# and the proportional set (PSS: shared pages divided among the processes that map them) summed
# over the process and all its descendants, and each process on its own.
#   Usage: bench/memory.sh BUILD_DIR [RUNS]     (needs a display with a window manager)
# Prints one "memory KIND RSS_KIB PSS_KIB" line per run and kind, "process KIND NAME RSS PSS"
# lines, and a summary of medians.
set -euo pipefail
build=${1:-build}
runs=${2:-5}
settle=${SETTLE:-2}
program="$build/quavik"
bare="$build/bench/bench_bare_web_view"
service="$build/quavik-service"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib/program.sh"      # program_window
source "$here/../scripts/lib/search_demo.sh"  # the units' rectangles
source "$here/../scripts/lib/service.sh"      # start_service, service_port
read_window_units "$build/window_units.txt"

work=$(mktemp -d)
service_pid="" running=""
cleanup() {
  local status=$? pid
  for pid in $running $service_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $running $service_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

start_service "$work/service.out" "$service" --quiet
port=$(service_port "$work/service.out") || { echo "the service did not start" >&2; exit 1; }
url="http://127.0.0.1:$port/num.php?shengfenid=10&shiquid=101&lh=AAAA"

# The process and its descendants, one "pid name rss_kib pss_kib" a line.
tree_memory() {
  local pid=$1 child rss pss
  rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
  pss=$(sed -n 's/^Pss:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
  printf '%s %s %s %s\n' "$pid" "$(cat "/proc/$pid/comm" 2>/dev/null || echo gone)" \
    "${rss:-0}" "${pss:-0}"
  for child in $(pgrep -P "$pid" || true); do tree_memory "$child"; done
}

wait_for_line() {  # FILE PATTERN: waits (up to 60 s) until PATTERN occurs
  local _
  for _ in $(seq 1 6000); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.01
  done
  echo "timed out waiting for \"$2\" in $1" >&2
  return 1
}

# measure KIND: the memory of the running process tree, once its page is there.
measure() {
  sleep "$settle"
  tree_memory "$running" >"$work/tree"
  while read -r _ name rss pss; do echo "process $1 $name $rss $pss"; done <"$work/tree"
  awk -v kind="$1" '{rss += $3; pss += $4} END {print "memory", kind, rss, pss}' "$work/tree"
  kill "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  running=""
}

unit_centre() {  # NAME: the unit's centre on the screen
  local left top width height
  read -r left top width height <<<"$(unit_rectangle "$1")"
  echo "$((origin_x + left + width / 2)) $((origin_y + top + height / 2))"
}
type_into() {  # UNIT TEXT: a click in the box, then the text key by key
  local x y
  read -r x y < <(unit_centre "$1")
  xdotool mousemove "$x" "$y" click 1
  xdotool type --delay 100 "$2"
}

for run in $(seq 1 "$runs"); do
  # The program, one search typed into its window.
  QUAVIK_TRACE_TIMING=1 QUAVIK_SEARCH_HOST="127.0.0.1:$port" QUAVIK_UPDATE_HOST="127.0.0.1:$port" \
    "$program" 2>"$work/trace" &
  running=$!
  wait_for_line "$work/trace" "first paint"
  window=$(program_window "$running")
  read -r origin_x origin_y <<<"$(client_origin "$window")"
  type_into 编辑框2 10
  type_into 编辑框3 101
  type_into 编辑框4 AAAA
  read -r x y < <(unit_centre 按钮1)
  xdotool mousemove "$x" "$y" click 1
  wait_for_line "$work/trace" "page loaded"
  measure quavik

  for variant in default no-compositing; do
    if [ "$variant" = default ]; then
      "$bare" "$url" 2>"$work/trace" &
    else
      WEBKIT_DISABLE_COMPOSITING_MODE=1 "$bare" "$url" 2>"$work/trace" &
    fi
    running=$!
    wait_for_line "$work/trace" "page loaded"
    measure "$variant"
  done
done >"$work/lines"
cat "$work/lines"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
mib() { awk '{printf "%.0f", $1 / 1024}'; }
column() { awk -v kind="$1" -v n="$2" '$1 == "memory" && $2 == kind {print $n}' "$work/lines" | median; }
echo
printf '%-34s %10s %10s\n' "after one search (medians of $runs)" "RSS MiB" "PSS MiB"
for kind in quavik default no-compositing; do
  case $kind in
    quavik) label="quavik" ;;
    default) label="bare wxWebView" ;;
    no-compositing) label="bare wxWebView, compositing off" ;;
  esac
  printf '%-34s %10s %10s\n' "$label" "$(column "$kind" 3 | mib)" "$(column "$kind" 4 | mib)"
done
