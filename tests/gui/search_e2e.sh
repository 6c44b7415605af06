#!/usr/bin/env bash
# The main job end to end, as a new user has it: no settings file, no host variables, so the
# program searches on the bundled service it starts itself. A user types 10 / 101 / aaaa and
# clicks 开始选号; the service gets exactly one search with the capitalised pattern, the page
# shows in the window with its numbers in two or more columns and says its numbers are a sample,
# and Esc ends the program with exit code 0, its service with it. A second run is killed
# (SIGKILL): its service is gone a moment later all the same, no process and no listening
# socket left.
# Usage: search_e2e.sh path/to/quavik path/to/window_units.txt   (DISPLAY: a screen with openbox)
set -euo pipefail
program=$1
units=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/program.sh"
source "$here/../../scripts/lib/search_demo.sh"
work=$(mktemp -d)
pids=()
services=()
cleanup() {
  local status=$? pid
  end_processes "${pids[@]}"
  # A service that outlived its program is a failure, reported below; it is ended all the same.
  for pid in "${services[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

system_settings=/etc/quavik/quavik.conf
if [ -e "$system_settings" ]; then
  echo "SKIP: $system_settings exists and may name a search host"
  exit 77
fi
read_window_units "$units"
mkdir "$work/home"

# start_program LOG: the program as a new user starts it; sets app.
start_program() {
  env -u QUAVIK_SEARCH_HOST -u QUAVIK_UPDATE_HOST HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home/.config" "$program" 2>"$1" &
  app=$!
  pids+=("$app")
}
# The program's bundled service: its child named quavik-service.
service_of() { pgrep -P "$1" -x quavik-service | head -n 1; }
# The port the process listens on, from the system's table of sockets.
listening_port() {
  ss -ltnpH 2>/dev/null | sed -n "s/.*127\.0\.0\.1:\([0-9]*\) .*pid=$1,.*/\1/p" | head -n 1
}
# Whether the process still runs (a zombie not yet reaped by its new parent does not).
process_runs() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ "$state" != Z* ]]
}
nothing_left() { ! process_runs "$1" && ! ss -ltnpH | grep -q "pid=$1,"; }

start_program "$work/program.log"
window=$(program_window "$app")
[ -n "$window" ] || fail "no window appeared"
# The service is not started with the window.
[ -z "$(service_of "$app")" ] || fail "the service started before any sign of a search"

# The program passes on its service's request log.
search_through_window "$window" 10 101 aaaa "$work/program.log" "$work/shot.png" "$work" ||
  fail "the result page did not appear in the window: $(cat "$work/program.log")"
searches=$(grep -c "^GET /num.php" "$work/program.log" || true)
grep -q "^GET /num.php?shengfenid=10&shiquid=101&lh=AAAA 200$" "$work/program.log" ||
  fail "the service was not asked for 10/101/AAAA: $(grep num.php "$work/program.log")"
[ "$searches" -eq 1 ] || fail "$searches searches reached the service, expected 1"

service=$(service_of "$app")
[ -n "$service" ] || fail "the program has no quavik-service child"
services+=("$service")
port=$(listening_port "$service")
[ -n "$port" ] || fail "the service listens on no loopback port: $(ss -ltnpH | grep "pid=$service,")"
ss -ltnpH | grep "pid=$service," | grep -qv "127\.0\.0\.1:$port " &&
  fail "the service listens beyond 127.0.0.1:$port"
curl -fsS "http://127.0.0.1:$port/num.php?shengfenid=10&shiquid=101&lh=AAAA" >"$work/page.html" ||
  fail "the service does not answer"
grep -q "样例数据" "$work/page.html" || fail "the page does not say its numbers are a sample"

# The numbers in columns, as the page lays them out without grid or flexbox (as the Windows
# browser control must): each number is a white card on a grey page, so a row of pixels through
# a line of cards crosses one run of pure white, at least 200 pixels long, per column.
number_columns() {  # number_columns SCREENSHOT: the most such runs in a row of the HTML view
  local x y left top width height
  read -r x y <<<"$(client_origin "$window")"
  read -r left top width height <<<"$(unit_rectangle 超文本浏览框1)"
  # In the plain bitmap, 0 is white.
  convert "$1" -crop "${width}x${height}+$((x + left))+$((y + top))" +repage \
    -fill black +opaque white \
    -compress none pbm:- |
    awk 'NR == 1 { next }
         NR == 2 { width = $1; next }
         {
           gsub(/[^01]/, "")
           for (i = 1; i <= length($0); i++) {
             if (substr($0, i, 1) == "0") { run++ } else { if (run >= 200) runs++; run = 0 }
             if (++column == width) {
               if (run >= 200) runs++
               if (runs > most) most = runs
               run = 0; runs = 0; column = 0
             }
           }
         }
         END { print most + 0 }'
}
columns=0
for _ in $(seq 1 50); do
  import -window root "$work/list.png"
  columns=$(number_columns "$work/list.png")
  [ "$columns" -ge 2 ] && break
  sleep 0.2
done
echo "number list: $columns columns"
[ "$columns" -ge 2 ] || fail "the numbers show in $columns column(s), expected two or more"

end_with_escape "$window" "$app" || fail "the program did not end after Esc"
pids=()  # the program's number may be another process's by now
[ "$program_status" -eq 0 ] || fail "exit code $program_status after Esc"
nothing_left "$service" || fail "the service outlived the program's window"

# Killed: the system ends the service with it.
start_program "$work/killed.log"
window=$(program_window "$app")
[ -n "$window" ] || fail "no window appeared the second time"
search_through_window "$window" 10 101 AAAA "$work/killed.log" "$work/shot.png" "$work" ||
  fail "the second run showed no page"
service=$(service_of "$app")
[ -n "$service" ] || fail "the second run has no quavik-service child"
services+=("$service")
kill -KILL "$app"
wait "$app" 2>/dev/null || true
pids=()
wait_for 3 nothing_left "$service" || fail "the service outlived the killed program"
echo "PASS"
