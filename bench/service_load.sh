#!/usr/bin/env bash
# The service under load, each figure beside its goal: quavik-service (a release build) on
# 127.0.0.1 with its default limits, loaded with ApacheBench (ab, apache2-utils) from this
# machine, row by row:
#   1 client and 16 clients on new connections; 4 and 16 clients on kept connections; 40, 64
#   and 256 clients on new connections, more than the service takes at once (32 by default),
#   the last rows after which a plain request must still be answered.
# Usage: bench/service_load.sh [BUILD_DIR]    (default build-rel; builds nothing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
service="$build/quavik-service"
if [ ! -x "$service" ]; then
  echo "service_load: $service is missing; build it first (a release build):" >&2
  echo "  cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel -j2 --target quavik-service" >&2
  exit 2
fi
if ! command -v ab >/dev/null; then
  echo "service_load: ab is missing (scripts/install-deps.sh test installs apache2-utils)" >&2
  exit 2
fi
if ! grep -q 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "service_load: warning: $build is no release build" >&2
fi

work=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/out"
"$service" --port 0 --quiet >"$work/out" 2>"$work/err" &
service_pid=$!
exec 3<"$work/out"
if ! read -r -t 10 first_line <&3; then
  echo "service_load: the service did not start:" >&2
  cat "$work/err" >&2
  exit 1
fi
port=${first_line##*:}
url="http://127.0.0.1:$port/num.php?shengfenid=10&shiquid=101&lh=AAAA"

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo "service: $service, $(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt") build, port $port"
echo "load average (1, 5, 15 min) before: $(load)"

# run NAME CLIENTS REQUESTS [-k]: one ab run; its report in $work/NAME.
# -l: pages of different lengths (a 503 page among 200 ones) are no failures; -r: a socket
# error is counted, not the end of the run; -s 5: a request unanswered for 5 s is a failure.
run() {
  local name=$1 clients=$2 requests=$3
  shift 3
  ab -q -l -r -s 5 -c "$clients" -n "$requests" "$@" "$url" >"$work/$name" 2>&1 || true
}
value() {  # value NAME PATTERN: the first number after PATTERN in the report
  sed -n -E "s/^$2[^0-9]*([0-9.]+).*/\1/p" "$work/$1" | head -1
}
percentile() { sed -n -E "s/^ +$2% +([0-9]+).*/\1/p" "$work/$1" | head -1; }
rate() { value "$1" 'Requests per second:' | awk '{printf "%.0f", $1}'; }
mean() { value "$1" 'Time per request:'; }
completed() { value "$1" 'Complete requests:'; }
failed() { value "$1" 'Failed requests:'; }
non2xx() { local n; n=$(value "$1" 'Non-2xx responses:'); echo "${n:-0}"; }
errors() {  # connection errors: connect, receive, exceptions (not lengths, which -l accepts)
  sed -n -E 's/^ +\(Connect: ([0-9]+), Receive: ([0-9]+), Length: [0-9]+, Exceptions: ([0-9]+)\)/\1 \2 \3/p' \
    "$work/$1" | awk '{print $1 + $2 + $3} END {if (NR == 0) print 0}' | head -1
}
# Whether ab finished every request (a run cut off by its timeout prints no totals).
finished() { [ "$(completed "$1")" = "$2" ]; }
# Why a run stopped short: ab's last line (its error, such as a timeout).
stopped() { printf 'did not complete (%s)' "$(grep -v '^$' "$work/$1" | tail -1)"; }
number_or_zero() { local n; n=$("$@"); echo "${n:-0}"; }

run c1 1 3000
run c16 16 20000
run k4 4 5000 -k
run k16 16 20000 -k
run c40 40 2000
run c64 64 4000
run c256 256 4000
after=$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 "$url" || true)
echo "load average (1, 5, 15 min) after:  $(load)"
echo

verdict() { if "$@"; then echo "met"; else echo "NOT MET"; fi; }
overload() {  # overload NAME REQUESTS: the row of a run past the connection limit
  # ab counts the answers to the requests it had started when the last one was done too: a
  # run of nearly all 503s can count more of them than requests.
  local refused served
  refused=$(non2xx "$1")
  served=$(( $(completed "$1") - refused ))
  [ "$served" -ge 0 ] || served=0
  printf '%s of %s done: %s answered 200, %s 503; %s connection errors, the slowest %s ms' \
    "$(completed "$1")" "$2" "$served" "$refused" "$(errors "$1")" "$(percentile "$1" 100)"
}
overload_met() {  # every request answered (200 or 503), none failed, none slower than 100 ms
  finished "$1" "$2" && [ "$(errors "$1")" = 0 ] && [ "$(percentile "$1" 100)" -le 100 ]
}

printf '| clients | keep-alive | measured | goal | |\n|---|---|---|---|---|\n'
# measured NAME REQUESTS FORMAT ARGUMENTS...: the figures, or why the run stopped short.
measured() {
  local name=$1 requests=$2 format=$3
  shift 3
  if finished "$name" "$requests"; then
    # shellcheck disable=SC2059
    printf "$format" "$@"
  else
    stopped "$name"
  fi
}
kept_met() {
  finished k16 20000 && finished c16 20000 && [ "$(rate k16)" -ge 5000 ] &&
    [ "$(percentile k16 99)" -le 5 ] && [ "$(rate k16)" -ge "$(rate c16)" ]
}
printf '| 1 | no | %s | | |\n' \
  "$(measured c1 3000 '%s requests/s, %s ms each' "$(rate c1)" "$(mean c1)")"
printf '| 16 | no | %s | | |\n' \
  "$(measured c16 20000 '%s requests/s, 99th percentile %s ms' "$(rate c16)" "$(percentile c16 99)")"
printf '| 4 | yes | %s | | |\n' "$(measured k4 5000 '%s requests/s, %s ms mean, 99th percentile %s ms' \
  "$(rate k4)" "$(mean k4)" "$(percentile k4 99)")"
printf '| 16 | yes | %s | ≥ 5,000 requests/s, 99th percentile ≤ 5 ms, ≥ 16 clients without keep-alive (%s) | %s |\n' \
  "$(measured k16 20000 '%s requests/s, %s ms mean, 99th percentile %s ms' \
    "$(rate k16)" "$(mean k16)" "$(percentile k16 99)")" \
  "$(number_or_zero rate c16)" "$(verdict kept_met)"
for row in "c40 40 2000" "c64 64 4000" "c256 256 4000"; do
  read -r name clients requests <<<"$row"
  if finished "$name" "$requests"; then
    figures=$(overload "$name" "$requests")
  else
    figures=$(stopped "$name")
  fi
  printf '| %s | no | %s | only 200 and 503, no connection error, each within 100 ms | %s |\n' \
    "$clients" "$figures" "$(verdict overload_met "$name" "$requests")"
done
printf '| 1 | no | right after: %s | 200 | %s |\n' "$after" "$(verdict test "$after" = 200)"
