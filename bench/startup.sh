#!/usr/bin/env bash
# Start-up benchmark: process start until the complete window is first painted, and the peak
# memory (VmHWM) of all the program's processes at that moment, before any search. Runs the
# program and a bare wxWidgets frame of the same size alternately and prints the medians and
# the ratios.   Usage: bench/startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-15}
program="$build/quavik"
bare="$build/bench/bench_bare_frame"

# Resident peak of a process and all its descendants, in KiB.
tree_peak_kib() {
  local pid=$1 total=0 child
  total=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || echo 0)
  for child in $(pgrep -P "$pid" || true); do
    total=$((total + $(tree_peak_kib "$child")))
  done
  echo "${total:-0}"
}

# The run in progress, ended (and its log removed) when the script exits, however it exits.
work=$(mktemp -d)
running=""
cleanup() {
  local status=$?
  if [ -n "$running" ]; then
    kill "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# One run: sets measured_ms (process start to first paint) and measured_kib (peak memory).
measure() {
  local binary=$1 log="$work/run.log" started painted=""
  started=$(date +%s%N)
  QUAVIK_TRACE_TIMING=1 "$binary" 2>"$log" &
  running=$!
  for _ in $(seq 1 600); do
    painted=$(sed -n 's/.*first paint at \([0-9]*\) ns.*/\1/p' "$log")
    [ -n "$painted" ] && break
    sleep 0.01
  done
  measured_kib=$(tree_peak_kib "$running")
  kill "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  running=""
  [ -n "$painted" ] || { echo "no first paint from $binary" >&2; return 1; }
  measured_ms=$(((painted - started) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2))}'; }

program_times=() program_peaks=() bare_times=() bare_peaks=()
for i in $(seq 1 "$runs"); do
  measure "$bare";    bare_times+=("$measured_ms");    bare_peaks+=("$measured_kib")
  measure "$program"; program_times+=("$measured_ms"); program_peaks+=("$measured_kib")
done
pt=$(printf '%s\n' "${program_times[@]}" | median)
pm=$(printf '%s\n' "${program_peaks[@]}" | median)
bt=$(printf '%s\n' "${bare_times[@]}" | median)
bm=$(printf '%s\n' "${bare_peaks[@]}" | median)
printf '%-12s %12s %14s\n' "" "first paint" "peak memory"
printf '%-12s %9d ms %10.1f MiB\n' "quavik" "$pt" "$(echo "$pm/1024" | bc -l)"
printf '%-12s %9d ms %10.1f MiB\n' "bare frame" "$bt" "$(echo "$bm/1024" | bc -l)"
printf '%-12s %11.2fx %13.2fx   (targets: 1.5x, 1.3x; medians of %d runs)\n' "ratio" \
  "$(echo "$pt/$bt" | bc -l)" "$(echo "$pm/$bm" | bc -l)" "$runs"
