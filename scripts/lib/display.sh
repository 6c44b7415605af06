# Sourced by the scripts: a virtual screen for machines without a display.
#   start_virtual_display [WIDTHxHEIGHT] [--no-window-manager]
#       starts Xvfb, and openbox on it unless told otherwise, and sets DISPLAY
#   stop_virtual_display
#       ends them and removes what start_virtual_display made
# This file sets no trap: each script calls stop_virtual_display from its own EXIT trap, set
# before start_virtual_display.

virtual_display_server=""   # Xvfb
virtual_display_manager=""  # openbox
virtual_display_dir=""

# Whether process $1 is still a child of this shell: the number of one that has ended may
# already be another process's.
virtual_display_child() {
  [ "$(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ')" = "$BASHPID" ]
}

# Ends one of the two (by its variable's name) and forgets it, once it has been waited for.
stop_virtual_display_process() {
  local pid=${!1}
  if [ -n "$pid" ]; then
    if virtual_display_child "$pid"; then kill "$pid" 2>/dev/null || true; fi
    wait "$pid" 2>/dev/null || true
    printf -v "$1" '%s' ""
  fi
}

stop_virtual_display() {
  stop_virtual_display_process virtual_display_manager
  stop_virtual_display_process virtual_display_server
  if [ -n "$virtual_display_dir" ]; then
    rm -rf "$virtual_display_dir"
    virtual_display_dir=""
  fi
}

# One try: the server, then the window manager unless $2 is "no". Non-zero when either does
# not come up.
start_virtual_display_once() {
  local size=$1 window_manager=$2
  virtual_display_dir=$(mktemp -d)
  local fifo="$virtual_display_dir/displayfd"
  mkfifo "$fifo"
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -ac 3>"$fifo" 2>/dev/null &
  virtual_display_server=$!
  local number
  read -r -t 30 number <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
  # A window manager already there means that the display answers for another server.
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "display :$number is another X server's" >&2
    return 1
  fi
  xdpyinfo >/dev/null 2>&1 || { echo "display :$number does not answer" >&2; return 1; }
  [ "$window_manager" = yes ] || return 0
  # The window manager is up once it has announced itself on the root window. On a busy
  # machine it sometimes fails to open the new display and gives up; it is then started again.
  local attempt i
  for attempt in 1 2 3; do
    openbox --sm-disable >/dev/null 2>&1 &
    virtual_display_manager=$!
    for i in $(seq 1 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
      virtual_display_child "$virtual_display_manager" || break
      sleep 0.1
    done
    stop_virtual_display_process virtual_display_manager
  done
  echo "openbox did not start" >&2
  return 1
}

start_virtual_display() {
  local size="${1:-1920x1080}" window_manager=yes
  [ "${2:-}" = "--no-window-manager" ] && window_manager=no
  # A start that fails (the display is another server's, or does not answer) is ended and made
  # again with a new server, a little later each time.
  local attempt
  for attempt in 1 2 3; do
    start_virtual_display_once "$size" "$window_manager" && return 0
    stop_virtual_display
    sleep "$attempt"
  done
  return 1
}
