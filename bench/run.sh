#!/usr/bin/env bash
# Every benchmark in one run, each figure beside its goal:
#   start to first complete paint and peak memory, program against the bare wxWidgets frame
#     (bench/startup.sh, alternating the two);
#   a fresh start typed as a person does, the first search against the later ones, each key
#     until its character is on the screen, and the memory of all processes after one search
#     (bench/first_search.sh);
#   later searches through the real window in one process (bench_search_latency);
#   the service's stock at a million numbers: load, memory held, one query, requests during
#     reloads (bench_stock_load).
# Usage: bench/run.sh [BUILD_DIR] [STARTUP_RUNS] [FRESH_STARTS]
# Builds nothing: build the program, the service and the bench targets first (a release build).
# Without a display it makes a virtual screen with a window manager.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
startup_runs=${2:-15}
fresh_starts=${3:-10}

work=$(mktemp -d)
source scripts/lib/display.sh
cleanup() {
  stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  start_virtual_display 1920x1080
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo "load average (1, 5, 15 min) before: $(load)"

bench/startup.sh "$build" "$startup_runs" | tee "$work/startup"
bench/first_search.sh "$build" "$fresh_starts" >"$work/fresh"
"$build/bench/bench_search_latency" 20 | tee "$work/latency"
"$build/bench/bench_stock_load" 2>/dev/null | tee "$work/stock"
echo "load average (1, 5, 15 min) after:  $(load)"

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print 0; else print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ms() { awk '{printf "%.1f\n", $1 / 1000}'; }  # microseconds to milliseconds
field() { grep "^$1" "$work/fresh" | awk -v n="$2" '{print $n}'; }

read -r _ pt _ pm _ < <(grep '^quavik ' "$work/startup")
read -r _ _ bt _ bm _ < <(grep '^bare frame ' "$work/startup")
first_request=$(grep '^search 1 ' "$work/fresh" | awk '{print $3}' | median | ms)
first_page=$(grep '^search 1 ' "$work/fresh" | awk '{print $4}' | median | ms)
later_request=$(grep -E '^search [2-9] ' "$work/fresh" | awk '{print $3}' | median | ms)
later_page=$(grep -E '^search [2-9] ' "$work/fresh" | awk '{print $4}' | median | ms)
key_median=$(field key 2 | median | ms)
key_max=$(field key 2 | sort -n | tail -1 | ms)
warm=$(field warm 2 | median | ms)
# Memory after one search: the sum over all processes per run; and each kind of process.
after_total=$(grep -E '^(memory|search 1 )' "$work/fresh" | awk '
  /^search 1 / {if (seen) print total; total = 0; seen = 1; next} {total += $3} END {print total}' |
  median | awk '{printf "%.0f", $1 / 1024}')
kind() { grep "^memory $1" "$work/fresh" | awk '{print $3}' | median | awk '{printf "%.0f", $1 / 1024}'; }
in_request=$(sed -n 's/.*click to request \([0-9.]*\) ms.*/\1/p' "$work/latency")
in_page=$(sed -n 's/.*click to page \([0-9.]*\) ms.*/\1/p' "$work/latency")

verdict() { if awk "BEGIN {exit !($1)}"; then echo met; else echo "NOT met"; fi; }
echo
printf '%-58s %-30s %-28s %s\n' "figure (medians)" "measured" "goal" ""
printf '%-58s %-30s %-28s %s\n' "first search, click -> request / -> page loaded" \
  "$first_request / $first_page ms" "page <= 1.5x a later search" \
  "$(verdict "$first_page <= 1.5 * $later_page")"
printf '%-58s %-30s %-28s %s\n' "later searches (same runs), click -> request / -> page" \
  "$later_request / $later_page ms" "(the first search's yardstick)" ""
printf '%-58s %-30s %-28s %s\n' "later searches (in one process), click -> request / -> page" \
  "$in_request / $in_page ms" "<= 5 / <= 60 ms" "$(verdict "$in_request <= 5 && $in_page <= 60")"
printf '%-58s %-30s %-28s %s\n' "key -> character shown while the engine starts (max)" \
  "$key_median ms ($key_max ms)" "<= 16 ms" "$(verdict "$key_median <= 16")"
printf '%-58s %-30s %-28s %s\n' "start to first complete paint, program vs bare frame" \
  "$pt vs $bt ms = $(awk "BEGIN {printf \"%.2f\", $pt / $bt}")x" "<= 1.5x" \
  "$(verdict "$pt <= 1.5 * $bt")"
printf '%-58s %-30s %-28s %s\n' "memory of all processes before a search, vs bare frame" \
  "$pm vs $bm MiB = $(awk "BEGIN {printf \"%.2f\", $pm / $bm}")x" "<= 1.3x" \
  "$(verdict "$pm <= 1.3 * $bm")"
printf '%-58s %-30s %-28s %s\n' "memory of all processes after one search" \
  "$after_total MiB (window $(kind quavik), web $(kind WebKitWebProces), network $(kind WebKitNetworkPr))" \
  "<= 300 MiB" "$(verdict "$after_total <= 300")"
grep '^stock of 1,000,000 numbers' "$work/stock"
echo "(engine start on the main thread, after a keystroke was shown: median $warm ms; fresh-start"
echo " figures run from just before xdotool sends the click or key, so they include its start)"
