# Sourced by the scripts: a virtual screen for machines without a display.
#   start_virtual_display [WIDTHxHEIGHT] [--no-window-manager]
#       starts Xvfb, and openbox on it unless told otherwise, and sets DISPLAY
#   stop_virtual_display
#       ends every process start_virtual_display started
# The calling script owns its cleanup: its own EXIT trap calls stop_virtual_display.

virtual_display_pids=()

stop_virtual_display() {
  local pid
  for pid in "${virtual_display_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${virtual_display_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  virtual_display_pids=()
}

# One try: the server, then the window manager. Returns non-zero when either does not come up.
start_virtual_display_once() {
  local size=$1 window_manager=$2
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -ac 3>"$fifo" 2>/dev/null &
  virtual_display_pids+=($!)
  local number=""
  read -r -t 30 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb on $DISPLAY does not answer" >&2; return 1; }
  [ "$window_manager" = yes ] || return 0
  openbox --sm-disable >/dev/null 2>&1 &
  virtual_display_pids+=($!)
  # The window manager is up once it has announced itself on the root window.
  local i
  for i in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "${virtual_display_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "openbox did not start on $DISPLAY" >&2
  return 1
}

start_virtual_display() {
  local size="${1:-1920x1080}" window_manager=yes
  [ "${2:-}" = "--no-window-manager" ] && window_manager=no
  # On a machine shared with other virtual screens a start now and then fails (the server or
  # the window manager cannot be reached); such a start is ended and made again, a little later
  # each time.
  local attempt
  for attempt in 1 2 3 4 5; do
    start_virtual_display_once "$size" "$window_manager" && return 0
    stop_virtual_display
    sleep "$attempt"
  done
  return 1
}
