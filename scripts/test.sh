#!/usr/bin/env bash
# Builds the project and runs every test, GUI tests included, on a virtual screen of its own.
# Installs missing Debian packages first.
#   scripts/test.sh              release build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --tsan       ThreadSanitizer build in build-tsan/: only the tests whose code
#                                runs on several threads (the threads facility, the HTTP client
#                                under stop signals, the update check through the real window)
#   scripts/test.sh --x87        the unit tests only (no GUI), with floating point on the x87
#                                unit as in the 32-bit Windows build, in build-x87/: a result
#                                that should be exact but leans on floating point differs here
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
tests=()
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-asan
  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DQUAVIK_SANITIZE=ON -DQUAVIK_BENCH=OFF)
  export ASAN_OPTIONS="allocator_may_return_null=1:detect_odr_violation=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
elif [ "${1:-}" = "--tsan" ]; then
  build_dir=build-tsan
  cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUAVIK_TSAN=ON -DQUAVIK_BENCH=OFF)
  targets=(--target thread_test curl_http_test update_check_test window_gui_test)
  tests=(-R '^(ThreadsTest|StopSignalTest|CurlFetch|UpdateCheckFlow)[.]|^update_gui_test$')
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
elif [ "${1:-}" = "--x87" ]; then
  build_dir=build-x87
  cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUAVIK_X87=ON -DQUAVIK_GUI=OFF -DQUAVIK_BENCH=OFF)
fi

scripts/install-deps.sh build test
scripts/check-layers.sh
cmake -S . -B "$build_dir" "${cmake_args[@]}"
cmake --build "$build_dir" -j2 "${targets[@]}"
if [ "$build_dir" = build-x87 ]; then
  ctest --test-dir "$build_dir" --output-on-failure -j2
  exit
fi

# The GUI tests expect a 1920 × 1080 screen with a window manager that draws frames; it is
# ended when this script exits.
source scripts/lib/display.sh
trap stop_virtual_display EXIT
start_virtual_display 1920x1080
ctest --test-dir "$build_dir" --output-on-failure -j2 "${tests[@]}"
