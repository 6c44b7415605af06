# Sourced by the scripts that run the program against the local number-search and update service.
#   start_service LOG COMMAND [ARGUMENT...]
#       starts the service (COMMAND --port 0 ARGUMENT...) in the background, its output to LOG,
#       and sets service_pid: the caller ends that process from its own EXIT trap
#   service_port LOG
#       prints the port the service picked, once it has said so on its first line; returns 1
#       when it has not within 10 seconds
# This file sets no trap. The two steps are apart so that the caller can hand service_pid to
# its cleanup before waiting:
#   start_service "$work/service.log" build/quavik-service
#   pids+=("$service_pid")
#   port=$(service_port "$work/service.log") || fail "the service did not start"

service_pid=""

start_service() {
  local log=$1
  shift
  # The log exists before the service starts writing it: service_port may read it before the
  # service has opened it.
  : >"$log"
  "$@" --port 0 >"$log" 2>&1 &
  service_pid=$!
}

service_port() {
  local port _
  for _ in $(seq 1 200); do
    port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$1" | head -n 1)
    if [ -n "$port" ]; then
      echo "$port"
      return 0
    fi
    sleep 0.05
  done
  return 1
}
