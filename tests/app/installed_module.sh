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
read_window_units "$build/window_units.txt" || fail "the build tree has no window_units.txt"

module=quavik-webview.so
[ -f "$build/$module" ] || fail "the build tree has no $module"
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
  fail "cmake --install failed: $(cat "$work/install.log")"
installed=$(find "$prefix" -name "$module" -path "*/quavik/$module")
[ "$(wc -l <<<"$installed")" -eq 1 ] && [ -n "$installed" ] ||
  fail "expected one installed $module, found: $installed"
echo "installed module: ${installed#"$prefix"/}"

start_service "$work/service.log" "$prefix/bin/quavik-service"
pids+=("$service_pid")
port=$(service_port "$work/service.log") ||
  fail "the installed service did not start: $(cat "$work/service.log")"

# start_program: the installed program against the service; sets APP and WINDOW.
start_program() {
  QUAVIK_SEARCH_HOST="127.0.0.1:$port" "$prefix/bin/quavik" 2>>"$work/program.err" &
  APP=$!
  pids+=($APP)
  WINDOW=$(program_window "$APP") || fail "no window appeared"
}
# end_program: Esc, and exit code 0.
end_program() {
  end_with_escape "$WINDOW" "$APP" || fail "the program did not end after Esc"
  [ "$program_status" -eq 0 ] || fail "exit code $program_status after Esc"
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
read -r client_x client_y <<<"$(client_origin "$WINDOW")"
read -r view_x view_y _ <<<"$(unit_rectangle 超文本浏览框1)"
# The HTML view writes its error in red at its top left.
view_shows_red() {
  import -window root "$work/view.png"
  [ "$(convert "$work/view.png" -crop "600x40+$((client_x + view_x))+$((client_y + view_y))" +repage \
    -fuzz 25% -fill black +opaque red -fill white -opaque red -format '%[fx:maxima]' info:)" != 0 ]
}
view_shows_red && fail "the view shows red before any search"
xdotool windowactivate --sync "$WINDOW"
click_unit "$WINDOW" 编辑框2 && xdotool type --delay 20 10
click_unit "$WINDOW" 编辑框3 && xdotool type --delay 20 101
click_unit "$WINDOW" 编辑框4 && xdotool type --delay 20 AAAA
click_unit "$WINDOW" 按钮1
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
