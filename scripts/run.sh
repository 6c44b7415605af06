#!/usr/bin/env bash
# The program's main job: starts the local number-search and update service, then the window,
# pointed at it. Without a display it runs everything on a virtual screen, makes a search for
# province 10, city 101, pattern AAAA, and writes a screenshot of the window to screenshot.png
# (QUAVIK_SCREENSHOT names another file). Installs missing Debian packages and builds first.
# Every process it starts is ended, and its temporary files removed, when it exits.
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
source scripts/lib/service.sh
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

# The service picks a free port and says which on its first line.
service_log="$work/service.log"
start_service "$service_log" build/quavik-service
service=$service_pid
pids+=("$service")
port=$(service_port "$service_log") ||
  { echo "the service did not start:" >&2; cat "$service_log" >&2; exit 1; }
echo "service: http://127.0.0.1:$port"
export QUAVIK_SEARCH_HOST="127.0.0.1:$port"
export QUAVIK_UPDATE_HOST="127.0.0.1:$port"

if [ $headless -eq 0 ]; then
  status=0
  build/quavik || status=$?
  exit "$status"
fi

start_virtual_display 1920x1080
export WEBKIT_DISABLE_COMPOSITING_MODE=1
build/quavik &
app=$!
pids=("$service" "$app")
window=$(program_window "$app")
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
read_window_units build/window_units.txt
search_through_window "$window" 10 101 AAAA "$service_log" "$screenshot" "$work" ||
  echo "no page appeared in the window; the screenshot shows what there was" >&2
echo "screenshot: $screenshot"
end_with_escape "$window" "$app" 30 || { echo "quavik did not end after Esc" >&2; exit 1; }
pids=("$service")
echo "quavik exited with code $program_status"
