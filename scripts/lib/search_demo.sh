# Sourced by scripts/run.sh and the end-to-end tests that search through the program's window:
# drives it from outside, as a user would, on the display in $DISPLAY, clicking its units where
# the program's own window table puts them.
#   read_window_units FILE       the units' rectangles, from window_units.txt in the build folder
#                                (printed at build time from the program's table)
#   unit_rectangle NAME          prints "LEFT TOP WIDTH HEIGHT" in client coordinates
#   client_origin WINDOW         prints "X Y", the client area's place on the screen
#   click_unit WINDOW NAME       a left click in the middle of the unit
#   search_through_window ...    a whole search (below)
# This file sets no trap.

declare -gA window_units=()

read_window_units() {
  local name rectangle
  [ -s "$1" ] || { echo "no unit rectangles in $1 (the build writes them)" >&2; return 1; }
  while read -r name rectangle; do window_units[$name]=$rectangle; done <"$1"
}

unit_rectangle() {
  [ -n "${window_units[$1]:-}" ] || { echo "no unit $1 in the window table" >&2; return 1; }
  echo "${window_units[$1]}"
}

client_origin() {
  local info
  info=$(xwininfo -id "$1")
  echo "$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")" \
    "$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
}

click_unit() {
  local x y left top width height rectangle
  rectangle=$(unit_rectangle "$2") || return 1
  read -r left top width height <<<"$rectangle"
  read -r x y <<<"$(client_origin "$1")"
  xdotool mousemove --sync $((x + left + width / 2)) $((y + top + height / 2)) click 1
}

# search_through_window WINDOW PROVINCE CITY PATTERN SERVICE_LOG SCREENSHOT [WORK_DIR]
# Types the three values, clicks 开始选号, waits until the service has been asked for the page
# and the web view shows something other than blank white, then writes a screenshot of the
# screen. WORK_DIR, a folder of the caller's (default: the screenshot's), holds the pictures
# taken while waiting; none is left there. Returns 1 when no page appeared within 30 seconds.
search_through_window() {
  local window=$1 province=$2 city=$3 pattern=$4 service_log=$5 screenshot=$6
  local work_dir=${7:-$(dirname "$6")}
  xdotool windowactivate --sync "$window"
  click_unit "$window" 编辑框2 && xdotool type --delay 20 "$province"
  click_unit "$window" 编辑框3 && xdotool type --delay 20 "$city"
  click_unit "$window" 编辑框4 && xdotool type --delay 20 "$pattern"
  click_unit "$window" 按钮1  # 开始选号

  # The page shows in a 400 × 300 part of the HTML view, 208 right of and 128 below its corner.
  local x y view view_left view_top
  view=$(unit_rectangle 超文本浏览框1) || return 1
  read -r view_left view_top _ <<<"$view"
  read -r x y <<<"$(client_origin "$window")"
  local shot="$work_dir/search_demo_shot.png" colour shown=1
  for _ in $(seq 1 150); do
    if grep -q "num.php" "$service_log"; then
      import -window root "$shot"
      colour=$(convert "$shot" \
        -crop "400x300+$((x + view_left + 208))+$((y + view_top + 128))" +repage \
        -format '%[fx:mean<0.99?1:0]' info:)
      if [ "$colour" = 1 ]; then
        shown=0
        break
      fi
    fi
    sleep 0.2
  done
  rm -f "$shot"
  import -window root "$screenshot"
  return $shown
}
