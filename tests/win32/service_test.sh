#!/usr/bin/env bash
# quavik-service.exe under Wine, asked from Linux with curl:
#   1. its first line on stdout, read through a pipe as soon as it listens, exactly
#      "listening on http://127.0.0.1:PORT" (no CR);
#   2. the number search /num.php?shengfenid=10&shiquid=101&lh=AAAA: 200, UTF-8, its Chinese
#      texts in UTF-8; with --linux SERVICE, it and the other pages below byte for byte what the
#      Linux build of the same sources answers;
#   3. a refused search, a search quoting a Chinese value, 404 pages, /tazep from the www folder
#      beside the .exe;
#   4. --www naming a folder with Chinese and Korean letters (outside the ANSI code page): the
#      arguments reach the service as UTF-16;
#   5. (with ab) 64 clients while the connections the service takes (2 here) are held: every
#      request answered 200 or 503, no connection error, and a plain request answered normally
#      once the held connections are gone;
#   6. Ctrl+C (Wine turns SIGINT into the console's CTRL_C_EVENT) ends it with exit code 0.
# Usage: WINE=/usr/lib/wine/wine tests/win32/service_test.sh SERVICE.EXE [--linux SERVICE]
# Runs in the Wine prefix of the caller (scripts/test-win32.sh).
set -euo pipefail

exe=$1
shift
linux_service=""
if [ "${1:-}" = "--linux" ]; then
  linux_service=$2
fi
wine=${WINE:-wine}

work=$(mktemp -d)
pids=()
finish() {
  local status=$?
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

failures=0
fail() {
  echo "service_test: FAIL: $*" >&2
  failures=$((failures + 1))
}

# start NAME COMMAND...: starts a service, leaving its pid in started_pid and its port in
# started_port; the first line it printed in $work/NAME.line.
start() {
  local name=$1 line=""
  shift
  mkfifo "$work/$name.out"
  "$@" >"$work/$name.out" 2>"$work/$name.err" &
  started_pid=$!
  pids+=("$started_pid")
  exec {fd}<"$work/$name.out"
  if ! IFS= read -r -t 60 -u "$fd" line; then
    echo "service_test: $name printed no line; its stderr:" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
  exec {fd}<&-
  printf '%s' "$line" >"$work/$name.line"
  started_port=${line##*:}
}

# get PORT TARGET OUT: the body in OUT, the head in OUT.head; prints the status.
get() {
  curl -s --max-time 20 -D "$3.head" -o "$3" -w '%{http_code}' "http://127.0.0.1:$1$2" || echo 000
}

start windows "$wine" "$exe" --port 0 --quiet
win_pid=$started_pid
win_port=$started_port
if ! grep -qxE 'listening on http://127\.0\.0\.1:[0-9]+' "$work/windows.line"; then
  fail "first line: $(od -c "$work/windows.line" | head -3)"
fi

# The pages, by name and target, with the status each must have.
pages=(
  "search 200 /num.php?shengfenid=10&shiquid=101&lh=AAAA"
  "refused 400 /num.php?shengfenid=1&shiquid=101&lh=AAAA"
  "quoted 400 /num.php?shengfenid=10&shiquid=101&lh=%E9%9D%93%E5%8F%B7"
  "missing 404 /nothing-here"
  "missing_cn 404 /%E6%97%A0%E6%AD%A4%E9%A1%B5"
  "tazep 200 /tazep"
)
for row in "${pages[@]}"; do
  read -r name status target <<<"$row"
  got=$(get "$win_port" "$target" "$work/win_$name")
  [ "$got" = "$status" ] || fail "$target answered $got, not $status"
done
if ! grep -qi '^Content-Type: text/html; charset=utf-8' "$work/win_search.head"; then
  fail "the search page is not declared UTF-8: $(cat "$work/win_search.head")"
fi
if ! iconv -f UTF-8 -t UTF-8 "$work/win_search" >/dev/null 2>&1; then
  fail "the search page is no valid UTF-8"
fi
for text in '<title>内蒙古地区 呼和浩特 - AAAA 靓号</title>' '<meta charset="utf-8">'; do
  grep -qF "$text" "$work/win_search" || fail "the search page lacks $text"
done
grep -qF '参数 shengfenid 无效' "$work/win_refused" || fail "the refused search lacks its reason"
grep -qF '“靓号”' "$work/win_quoted" || fail "the refused search does not quote “靓号”"
cmp -s "$work/win_tazep" "$(dirname "$exe")/www/tazep.html" ||
  fail "/tazep is not www/tazep.html beside the .exe"

if [ -n "$linux_service" ]; then
  start linux "$linux_service" --port 0 --quiet
  for row in "${pages[@]}"; do
    read -r name status target <<<"$row"
    get "$started_port" "$target" "$work/linux_$name" >/dev/null
    cmp -s "$work/linux_$name" "$work/win_$name" ||
      fail "$target: the Windows build's page differs from the Linux build's"
  done
  echo "service_test: ${#pages[@]} pages byte for byte as the Linux build's"
fi

# A folder named in letters of two scripts, one of them outside code page 936.
www="$work/页面-한글"
mkdir "$www"
printf 'tazep from a folder named in UTF-16\n' >"$www/tazep.html"
start named_www "$wine" "$exe" --port 0 --quiet --www "$www"
get "$started_port" /tazep "$work/named_tazep" >/dev/null
cmp -s "$work/named_tazep" "$www/tazep.html" || fail "--www with a Chinese and Korean name not used"

if command -v ab >/dev/null; then
  # Two clients hold the two connections the service takes, each with half a request; then
  # 64 clients come at once, every one of them beyond the limit.
  start limited "$wine" "$exe" --port 0 --quiet --max-connections 2
  limited_port=$started_port
  exec {held1}<>"/dev/tcp/127.0.0.1/$limited_port"
  exec {held2}<>"/dev/tcp/127.0.0.1/$limited_port"
  printf 'GET /ta' >&"$held1"
  printf 'GET /ta' >&"$held2"
  url="http://127.0.0.1:$limited_port/num.php?shengfenid=10&shiquid=101&lh=AAAA"
  ab -q -l -r -s 20 -c 64 -n 640 "$url" >"$work/ab" 2>&1 || true
  exec {held1}>&- {held2}>&-
  complete=$(sed -n -E 's/^Complete requests: +([0-9]+)/\1/p' "$work/ab")
  errors=$(sed -n -E 's/^ +\(Connect: ([0-9]+), Receive: ([0-9]+), Length: [0-9]+, Exceptions: ([0-9]+)\)/\1 \2 \3/p' \
    "$work/ab" | awk '{print $1 + $2 + $3}')
  refused=$(sed -n -E 's/^Non-2xx responses: +([0-9]+)/\1/p' "$work/ab")
  if [ "$complete" != 640 ] || [ "${errors:-0}" != 0 ] || [ "${refused:-0}" = 0 ]; then
    fail "64 clients past the limit: ${complete:-0} of 640 done, ${errors:-?} connection errors," \
      "${refused:-0} answered 503: $(cat "$work/ab")"
  fi
  # (ab also counts the answers to the requests it had started when the last one was done.)
  echo "service_test: 64 clients past the limit, $complete requests: ${refused:-0} answers 503" \
    "(ab's count), no connection error"
  # Room again once the held connections are gone (they end at once or within their time).
  answered=000
  for _ in $(seq 100); do
    answered=$(get "$limited_port" "/num.php?shengfenid=10&shiquid=101&lh=AAAA" "$work/after")
    [ "$answered" = 200 ] && break
    sleep 0.1
  done
  [ "$answered" = 200 ] || fail "after the 64 clients the service answered $answered, not 200"
else
  echo "service_test: ab is missing: the run past the connection limit is skipped" >&2
fi

# Ctrl+C: Wine turns SIGINT into CTRL_C_EVENT for the program's console handler.
kill -INT "$win_pid"
status=0
wait "$win_pid" || status=$?
[ "$status" = 0 ] || fail "after Ctrl+C the service exited with $status, not 0"

if [ "$failures" -gt 0 ]; then
  echo "service_test: $failures failed" >&2
  exit 1
fi
echo "service_test: passed"
