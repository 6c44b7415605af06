#!/usr/bin/env bash
# The window on a headless weston (a Wayland compositor), as on a Wayland desktop:
#   compositor_e2e.sh path/to/window_gui_test wayland     no X server: the Wayland backend
#   compositor_e2e.sh path/to/window_gui_test xwayland    with XWayland: the X11 backend
# Runs the CompositorGuiTest cases of the GUI test binary against it. Exits 77 (skipped) where
# weston, its headless backend, weston-screenshooter or (for xwayland) Xwayland is missing.
set -euo pipefail
test_binary=$1
mode=$2
skip() { echo "SKIP: $*"; exit 77; }
command -v weston >/dev/null || skip "weston is not installed"
command -v weston-screenshooter >/dev/null || skip "weston-screenshooter is not installed"
compgen -G "/usr/lib/*/libweston-*/headless-backend.so" >/dev/null ||
  skip "weston's headless backend is not installed"
weston_args=(--backend=headless-backend.so --use-pixman --debug --no-config --idle-time=0
  --width=1920 --height=1080 --socket=quavik-test)
if [ "$mode" = xwayland ]; then
  command -v Xwayland >/dev/null || skip "Xwayland is not installed"
  weston_args+=(--xwayland)
fi

work=$(mktemp -d)
weston_pid=""
cleanup() {
  local status=$?
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  sed 's/^/weston: /' "$work/weston.log" >&2 || true
  exit 1
}

# The compositor's own runtime folder: its socket and XWayland's lock live there.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston "${weston_args[@]}" >"$work/weston.log" 2>&1 &
weston_pid=$!
# Up once its socket is there (and, with XWayland, once it names the X display it serves).
x_display=""
for _ in $(seq 1 200); do
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended"
  if [ -S "$XDG_RUNTIME_DIR/quavik-test" ]; then
    [ "$mode" != xwayland ] && break
    x_display=$(sed -n 's/.*xserver listening on display \(:[0-9][0-9]*\).*/\1/p' "$work/weston.log")
    [ -n "$x_display" ] && break
  fi
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/quavik-test" ] || fail "weston's socket did not appear"

export WAYLAND_DISPLAY=quavik-test QUAVIK_TEST_COMPOSITOR="$mode"
unset GDK_BACKEND
if [ "$mode" = xwayland ]; then
  [ -n "$x_display" ] || fail "weston named no X display"
  export DISPLAY="$x_display"
else
  unset DISPLAY
fi
"$test_binary" --gtest_filter='CompositorGuiTest.*'
