#!/usr/bin/env bash
# Every benchmark in one run, each figure beside its goal:
#   start to first complete paint and peak memory, program against the bare wxWidgets frame
#     (bench/startup.sh, alternating the two);
#   the instructions of that start, counted by callgrind, against the bare frame's
#     (bench/startup_instructions.sh; needs valgrind: scripts/install-deps.sh bench);
#   a fresh start typed as a person does, the first search against the later ones, each key
#     until its character is on the screen (bench/first_search.sh);
#   the memory (RSS and PSS) of all processes after one search, against a bare wxWidgets frame
#     holding one default wxWebView that loads the same page, as it comes and with the engine's
#     compositing off (bench/memory.sh);
#   later searches through the real window in one process (bench_search_latency);
#   the service's stock at a million numbers: load, memory held, one query, requests during
#     reloads (bench_stock_load).
# Usage: bench/run.sh [BUILD_DIR] [STARTUP_RUNS] [FRESH_STARTS] [MEMORY_RUNS]
# Builds nothing: build the program, the service and the bench targets first (a release build).
# Without a display it makes a virtual screen with a window manager.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
startup_runs=${2:-15}
fresh_starts=${3:-10}
memory_runs=${4:-5}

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
bench/startup_instructions.sh "$build" | tee "$work/instructions"
bench/first_search.sh "$build" "$fresh_starts" >"$work/fresh"
bench/memory.sh "$build" "$memory_runs" | grep -v '^process ' | tee "$work/memory"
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
# Memory after one search, medians in MiB: the program, the bare view, the bare view without
# compositing.
memory_median() {  # KIND COLUMN (3: RSS, 4: PSS)
  awk -v kind="$1" -v n="$2" '$1 == "memory" && $2 == kind {print $n}' "$work/memory" | median |
    awk '{printf "%.0f", $1 / 1024}'
}
q_rss=$(memory_median quavik 3) q_pss=$(memory_median quavik 4)
d_rss=$(memory_median default 3) d_pss=$(memory_median default 4)
n_rss=$(memory_median no-compositing 3) n_pss=$(memory_median no-compositing 4)
read -r q_instructions b_instructions < <(awk '$2 == "quavik" {q = $3} $2 == "bare" {b = $3}
  END {printf "%.0f %.0f\n", q / 1e6, b / 1e6}' "$work/instructions")
in_request=$(sed -n 's/.*click to request \([0-9.]*\) ms.*/\1/p' "$work/latency")
in_page=$(sed -n 's/.*click to page \([0-9.]*\) ms.*/\1/p' "$work/latency")

verdict() { if awk "BEGIN {exit !($1)}"; then echo met; else echo "NOT met"; fi; }
echo
printf '%-58s %-30s %-28s %s\n' "figure (medians)" "measured" "goal" ""
printf '%-58s %-30s %-28s %s\n' "first search, click -> request / -> page loaded" \
  "$first_request / $first_page ms" "page <= 1.5x a later search" \
  "$(verdict "$first_page <= 1.5 * $later_page")"
printf '%-58s %-30s %-28s %s\n' "first search typed at human speed, click -> request" \
  "$first_request ms (later ones $later_request ms)" "keep (55 ms; later 8.6 ms)" ""
printf '%-58s %-30s %-28s %s\n' "later searches (same runs), click -> request / -> page" \
  "$later_request / $later_page ms" "(the first search's yardstick)" ""
printf '%-58s %-30s %-28s %s\n' "later searches (in one process), click -> request / -> page" \
  "$in_request / $in_page ms" "<= 5 / <= 60 ms" "$(verdict "$in_request <= 5 && $in_page <= 60")"
printf '%-58s %-30s %-28s %s\n' "key -> character shown while the engine starts (max)" \
  "$key_median ms ($key_max ms)" "<= 16 ms" "$(verdict "$key_median <= 16")"
printf '%-58s %-30s %-28s %s\n' "start to first complete paint, program vs bare frame" \
  "$pt vs $bt ms = $(awk "BEGIN {printf \"%.2f\", $pt / $bt}")x" "<= 1.5x" \
  "$(verdict "$pt <= 1.5 * $bt")"
printf '%-58s %-30s %-28s %s\n' "  the same start in instructions (callgrind, millions)" \
  "$q_instructions vs $b_instructions = $(awk "BEGIN {printf \"%.2f\", $q_instructions / $b_instructions}")x" \
  "<= 1.5x" "$(verdict "$q_instructions <= 1.5 * $b_instructions")"
printf '%-58s %-30s %-28s %s\n' "memory of all processes before a search, vs bare frame" \
  "$pm vs $bm MiB = $(awk "BEGIN {printf \"%.2f\", $pm / $bm}")x" "<= 1.3x" \
  "$(verdict "$pm <= 1.3 * $bm")"
printf '%-58s %-30s %-28s %s\n' "all processes after one search, RSS: vs bare wxWebView" \
  "$q_rss vs $d_rss MiB = $(awk "BEGIN {printf \"%.2f\", $q_rss / $d_rss}")x" "" ""
printf '%-58s %-30s %-28s %s\n' "  RSS vs that view with compositing off" \
  "$q_rss vs $n_rss MiB = $(awk "BEGIN {printf \"%.2f\", $q_rss / $n_rss}")x" "<= 1.0x" \
  "$(verdict "$q_rss <= $n_rss")"
printf '%-58s %-30s %-28s %s\n' "  PSS vs bare wxWebView / with compositing off" \
  "$q_pss vs $d_pss / $n_pss MiB = $(awk "BEGIN {printf \"%.2f\", $q_pss / $n_pss}")x" "<= 1.0x (compositing off)" \
  "$(verdict "$q_pss <= $n_pss")"
grep '^stock of 1,000,000 numbers' "$work/stock"
echo "(engine start on the main thread, after a keystroke was shown: median $warm ms; fresh-start"
echo " figures run from just before xdotool sends the click or key, so they include its start)"
