# Sourced by the scripts: a virtual screen with a window manager, for machines without a display.
# start_virtual_display [WIDTHxHEIGHT] starts both and sets DISPLAY; stop_virtual_display ends
# them and removes what start_virtual_display made. This file sets no trap: each script calls
# stop_virtual_display from its own EXIT trap, set before start_virtual_display.

virtual_display_pids=()
virtual_display_dir=""

stop_virtual_display() {
  local pid
  for pid in "${virtual_display_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${virtual_display_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  virtual_display_pids=()
  if [ -n "$virtual_display_dir" ]; then
    rm -rf "$virtual_display_dir"
    virtual_display_dir=""
  fi
}

start_virtual_display() {
  local size="${1:-1920x1080}"
  virtual_display_dir=$(mktemp -d)
  local fifo="$virtual_display_dir/displayfd"
  mkfifo "$fifo"
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -ac 3>"$fifo" 2>/dev/null &
  virtual_display_pids+=("$!")
  local number
  read -r -t 30 number <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
  # A window manager already there means that the display answers for another server (whose
  # lock file in /tmp someone removed, so that Xvfb took its number again).
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "display :$number is another X server's; Xvfb's lock files in /tmp are gone" >&2
    return 1
  fi
  openbox --sm-disable >/dev/null 2>&1 &
  virtual_display_pids+=("$!")
  # The window manager is up once it has announced itself on the root window.
  local i
  for i in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  echo "openbox did not start" >&2
  return 1
}
