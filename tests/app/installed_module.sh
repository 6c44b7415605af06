#!/usr/bin/env bash
# An installed program loads its web-view module from its installed library folder and nowhere
# else, even while the build tree it was made in holds a module as well (anyone who can write
# there could have planted it).
#   1. `cmake --install` into a temporary prefix; the installed program searches through its
#      window against the installed service: the page shows, and the process has the installed
#      module mapped, not the build tree's.
#   2. Without the installed module the search shows the view's error text, and still no module
#      of the build tree is mapped: there is no fall-back.
# Usage: installed_module.sh CMAKE BUILD_DIR   (DISPLAY: a 1920 × 1080 screen with openbox)
set -euo pipefail
cmake=$1
build=$(cd "$2" && pwd -P)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  local status=$? pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/../../scripts/lib/search_demo.sh"

module=quavik-webview.so
[ -f "$build/$module" ] || fail "the build tree has no $module"
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
  fail "cmake --install failed: $(cat "$work/install.log")"
installed=$(find "$prefix" -name "$module" -path "*/quavik/$module")
[ "$(wc -l <<<"$installed")" -eq 1 ] && [ -n "$installed" ] ||
  fail "expected one installed $module, found: $installed"
echo "installed module: ${installed#"$prefix"/}"

# The log exists before the service starts writing it: the loop below reads it at once.
: >"$work/service.log"
"$prefix/bin/quavik-service" --port 0 >"$work/service.log" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/service.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || fail "the installed service did not start: $(cat "$work/service.log")"

# start_program: the installed program against the service; sets APP and WINDOW.
start_program() {
  QUAVIK_SEARCH_HOST="127.0.0.1:$port" "$prefix/bin/quavik" 2>>"$work/program.err" &
  APP=$!
  pids+=($APP)
  WINDOW=$(program_window "$APP") || fail "no window appeared"
}
# end_program: Esc, and exit code 0.
end_program() {
  xdotool windowactivate --sync "$WINDOW"
  xdotool key Escape
  local status=0
  wait "$APP" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status after Esc"
}
mapped_modules() { { grep -F "$module" "/proc/$APP/maps" || true; } | awk '{print $6}' | sort -u; }

# 1. The installed module, and only that one.
start_program
search_through_window "$WINDOW" 10 101 AAAA "$work/service.log" "$work/shot.png" ||
  fail "the result page did not appear in the installed program's window"
mapped=$(mapped_modules)
echo "mapped: $mapped"
[ "$mapped" = "$installed" ] || fail "the installed program mapped '$mapped', expected '$installed'"
end_program

# 2. No installed module: an error in the view, and the build tree's module stays unused.
rm "$installed"
searches_before=$(grep -c "num.php" "$work/service.log" || true)
start_program
client_x=$(xwininfo -id "$WINDOW" | sed -n 's/.*Absolute upper-left X: *//p')
client_y=$(xwininfo -id "$WINDOW" | sed -n 's/.*Absolute upper-left Y: *//p')
# The HTML view (432, 72 in the client area) writes its error in red at its top left.
view_shows_red() {
  import -window root "$work/view.png"
  [ "$(convert "$work/view.png" -crop "600x40+$((client_x + 432))+$((client_y + 72))" +repage \
    -fuzz 25% -fill black +opaque red -fill white -opaque red -format '%[fx:maxima]' info:)" != 0 ]
}
view_shows_red && fail "the view shows red before any search"
xdotool windowactivate --sync "$WINDOW"
xdotool mousemove $((client_x + 160)) $((client_y + 72)) click 1 type --delay 20 10
xdotool mousemove $((client_x + 160)) $((client_y + 120)) click 1 type --delay 20 101
xdotool mousemove $((client_x + 160)) $((client_y + 176)) click 1 type --delay 20 AAAA
xdotool mousemove $((client_x + 140)) $((client_y + 232)) click 1
shown=0
for _ in $(seq 1 150); do
  if view_shows_red; then
    shown=1
    break
  fi
  sleep 0.2
done
[ "$shown" -eq 1 ] || fail "the view showed no error without the installed module"
mapped=$(mapped_modules)
[ -z "$mapped" ] || fail "without the installed module the program mapped '$mapped'"
searches=$(grep -c "num.php" "$work/service.log" || true)
[ "$searches" -eq "$searches_before" ] || fail "a search reached the service without a web view"
end_program
echo "PASS"
