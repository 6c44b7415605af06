# Sourced by the scripts that drive the program's window from outside, on the display in
# $DISPLAY: the Linux program, found by its process, and the Windows program under Wine, found
# by its title.
#   wait_for SECONDS COMMAND...      polls COMMAND every 0.2 s until it holds; 1 after SECONDS
#   program_window PID               prints the Linux program's main window once it is mapped
#   titled_window TITLE [SECONDS]    prints the visible window titled exactly TITLE
#   end_with_escape WINDOW PID [SECONDS]
#                                    presses Esc in the window and waits for the process to end
#   windows_search LEFT TOP [DPI]    types 10 / 101 / AAAA into the Windows program's boxes and
#                                    clicks 开始选号
#   bundled_service_host LOG         prints 127.0.0.1:PORT once the program's log names the
#                                    bundled service it started
#   bundled_service_running          whether a quavik-service.exe runs under Wine
# This file sets no trap: the caller ends what it started from its own EXIT trap.

wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

# program_window PID: the program's main window, found by its process and its title
# ("Quavik..."), once it is mapped; the toolkit and the web engine also map short-lived windows
# of their own, and a window of an earlier run may not be gone from the server yet. Returns 1
# when none appeared within 30 seconds.
program_window() {
  local id _
  for _ in $(seq 1 300); do
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
      case "$(xdotool getwindowname "$id" 2>/dev/null)" in
        Quavik*) echo "$id"; return 0 ;;
      esac
    done
    sleep 0.1
  done
  return 1
}

# titled_window TITLE [SECONDS]: a program under Wine has windows of Wine's processes, not of the
# one the script started, so its window is found by its whole title. Returns 1 when none
# appeared within SECONDS (default 120: a fresh prefix starts slowly).
titled_window() {
  local pattern
  pattern="^$(printf '%s' "$1" | sed 's/[.]/\\./g')\$"
  wait_for "${2:-120}" window_named "$pattern"
}
window_named() {  # window_named PATTERN: prints the first visible window whose name matches
  local id
  id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
  [ -n "$id" ] && echo "$id"
}

# end_with_escape WINDOW PID [SECONDS]: activates the window, presses Esc and waits up to SECONDS
# (default 60) for the process, a child of this shell, to end; sets program_status to its exit
# code. Returns 1, program_status empty, when it is still running.
end_with_escape() {
  local window=$1 pid=$2
  program_status=""
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers Escape
  wait_for "${3:-60}" process_ended "$pid" || return 1
  program_status=0
  wait "$pid" || program_status=$?
}

process_ended() { ! kill -0 "$1" 2>/dev/null; }

# end_processes PID...: ends the processes, children of this shell, and waits for each; for the
# caller's EXIT trap. A process that has been waited for already must not be named: its number
# may be another process's by now.
end_processes() {
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do wait "$pid" 2>/dev/null || true; done
}

# windows_search LEFT TOP [DPI]: the three boxes of the Windows program's window filled in by hand
# (10, 101, AAAA), then 开始选号; LEFT TOP is the client area's corner on the screen, DPI the
# prefix's resolution (every place at 96 DPI scaled, halves up).
windows_search() {
  local left=$1 top=$2 dpi=${3:-96}
  local at
  at() { echo $((($1 * dpi + 48) / 96)); }
  local box
  for box in "72 10" "120 101" "176 AAAA"; do
    xdotool mousemove --sync $((left + $(at 160))) $((top + $(at "${box% *}"))) click 1
    xdotool type --delay 20 "${box#* }"
  done
  xdotool mousemove --sync $((left + $(at 140))) $((top + $(at 232))) click 1
}

# bundled_service_host LOG: the host and port of the bundled service, as the program's log (its
# standard error, in LOG) names it once the service listens.
bundled_service_host() {
  local host
  host=$(sed -n 's|^quavik: the bundled service listens on http://\([0-9.:]*\).*|\1|p' "$1" |
    tr -d '\r' | head -n 1)
  [ -n "$host" ] && echo "$host"
}

# bundled_service_running: a quavik-service.exe runs under Wine (Wine shows a program's process
# by its Unix path and arguments).
bundled_service_running() { pgrep -f 'quavik-service\.exe' >/dev/null; }
