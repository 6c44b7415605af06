#!/usr/bin/env bash
# The main job end to end: the local service and the program pointed at it; a user types
# 10 / 101 / aaaa and clicks 开始选号; the service gets exactly one search with the capitalised
# pattern, the page shows in the window with its numbers in two or more columns, and Esc ends
# the program with exit code 0.
# Usage: search_e2e.sh path/to/quavik path/to/quavik-service path/to/window_units.txt
#   (DISPLAY: a screen with openbox)
set -euo pipefail
program=$1
service=$2
units=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/program.sh"
source "$here/../../scripts/lib/search_demo.sh"
source "$here/../../scripts/lib/service.sh"
work=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  end_processes "${pids[@]}"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

read_window_units "$units"
start_service "$work/service.log" "$service"
pids+=("$service_pid")
port=$(service_port "$work/service.log") || fail "the service did not start"

QUAVIK_SEARCH_HOST="127.0.0.1:$port" "$program" &
app=$!
pids+=("$app")
window=$(program_window "$app")
[ -n "$window" ] || fail "no window appeared"

search_through_window "$window" 10 101 aaaa "$work/service.log" "$work/shot.png" "$work" ||
  fail "the result page did not appear in the window"
searches=$(grep -c "^GET /num.php" "$work/service.log" || true)
grep -q "^GET /num.php?shengfenid=10&shiquid=101&lh=AAAA 200$" "$work/service.log" ||
  fail "the service was not asked for 10/101/AAAA: $(grep num.php "$work/service.log")"
[ "$searches" -eq 1 ] || fail "$searches searches reached the service, expected 1"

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
pids=("$service_pid")  # the program's number may be another process's by now
[ "$program_status" -eq 0 ] || fail "exit code $program_status after Esc"
echo "PASS"
