#!/usr/bin/env bash
# The instructions a start executes, process start until the complete window is first painted
# (the moment bench/startup.sh times), counted by callgrind over all the process's threads: the
# program against the bare wxWidgets frame. Counts hardly move from run to run, where times on a
# shared machine vary by 2x. Each run is stopped once its first paint is reported; the counts are
# dumped then (callgrind_control).
#   Usage: bench/startup_instructions.sh BUILD_DIR     (needs a display and valgrind)
# Prints "instructions KIND COUNT" lines and the ratio.
set -euo pipefail
build=${1:-build}
program="$build/quavik"
bare="$build/bench/bench_bare_frame"
command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/install-deps.sh bench)" >&2; exit 1; }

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

# count KIND BINARY: prints "instructions KIND COUNT".
count() {
  local kind=$1 binary=$2 log="$work/$1.log" _
  QUAVIK_TRACE_TIMING=1 valgrind --tool=callgrind --callgrind-out-file="$work/$kind.%p" \
    "$binary" 2>"$log" &
  running=$!
  for _ in $(seq 1 1200); do
    grep -q "first paint at" "$log" && break
    sleep 0.1
  done
  grep -q "first paint at" "$log" || { echo "no first paint from $binary" >&2; return 1; }
  callgrind_control --dump "$running" >/dev/null 2>&1
  kill "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  # The dump made at the first paint: "<out>.<pid>.1".
  echo "instructions $kind $(sed -n 's/^summary: *//p' "$work/$kind.$running.1")"
  running=""
}

count quavik "$program" | tee "$work/counts"
count bare "$bare" | tee -a "$work/counts"
awk '$2 == "quavik" {q = $3} $2 == "bare" {b = $3}
  END {printf "start to first paint: %.0f vs %.0f million instructions = %.2fx\n", q / 1e6, b / 1e6, q / b}' \
  "$work/counts"
