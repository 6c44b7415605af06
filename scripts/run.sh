#!/usr/bin/env bash
# The program's main job: the window, whose searches go to the bundled number-search service
# that the program starts itself (unless the settings name another). Without a display it runs
# on a virtual screen, makes a search for province 10, city 101, pattern AAAA, and writes a
# screenshot of the window to screenshot.png (QUAVIK_SCREENSHOT names another file). Installs
# missing Debian packages and builds first. Every process it starts is ended, and its temporary
# files removed, when it exits (the program ends its service itself).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
screenshot=${QUAVIK_SCREENSHOT:-$root/screenshot.png}

headless=0
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  headless=1
fi
scripts/install-deps.sh build
[ $headless -eq 1 ] && scripts/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target quavik quavik-service window_units

source scripts/lib/display.sh
source scripts/lib/program.sh
source scripts/lib/search_demo.sh
# The processes still running; one that has been waited for leaves the list, so that its number,
# free again, is never signalled.
pids=()
work=""
cleanup() {
  local status=$?
  end_processes "${pids[@]}"
  stop_virtual_display
  [ -z "$work" ] || rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
work=$(mktemp -d)

if [ $headless -eq 0 ]; then
  status=0
  build/quavik || status=$?
  exit "$status"
fi

start_virtual_display 1920x1080
# The program passes on what its service logs, the searches it answers among it.
program_log="$work/program.log"
build/quavik 2> >(tee "$program_log" >&2) &
app=$!
pids=("$app")
window=$(program_window "$app")
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
read_window_units build/window_units.txt
search_through_window "$window" 10 101 AAAA "$program_log" "$screenshot" "$work" ||
  echo "no page appeared in the window; the screenshot shows what there was" >&2
echo "screenshot: $screenshot"
end_with_escape "$window" "$app" 30 || { echo "quavik did not end after Esc" >&2; exit 1; }
pids=()
echo "quavik exited with code $program_status"
