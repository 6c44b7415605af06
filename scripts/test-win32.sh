#!/usr/bin/env bash
# The Windows build, tested: installs the win32 package group, cross-builds build-win32/
# (quavik.exe and the unit tests, 32-bit), makes a fresh Wine prefix and runs under Wine with a
# Chinese locale (zh_CN.UTF-8, so Wine's ANSI code page is 936):
#   1. every unit test binary (ctest, with Wine as the emulator);
#   1b. quavik-service.exe started under Wine and asked from Linux with curl
#      (tests/win32/service_test.sh): its pages byte for byte those of the Linux build of the
#      service (build-win32/linux-service/, built here when the machine has the Linux build's
#      packages), Chinese paths in its arguments, overload, Ctrl+C;
#   2. quavik.exe read by an independent PE reader (python3-pefile): the version resource holds
#      the bytes generated from assets/version.json, the manifest, the icon, system DLLs only;
#   3. the window smoke test on a virtual screen (tests/win32/window_smoke.sh), at 96 DPI and,
#      after the other steps, again with the prefix at 144 DPI (150 %);
#   4. the window as a screen reader sees it through Active Accessibility
#      (tests/win32/accessibility_smoke.sh);
#   5. the packages (scripts/package-win32.sh: installer and zip from build-win32/) read and, in
#      a prefix of their own, installed, upgraded, started and uninstalled
#      (tests/win32/packages_test.sh).
# Where the kernel runs no 32-bit programs (its 32-bit emulation is off), 32-bit Wine cannot
# start. The same sources are then also built for x86-64 (build-win64/), and steps 1, 3 and 4 run
# that build under 64-bit Wine; step 2 still reads the 32-bit quavik.exe.
# The installer is a 32-bit program either way: step 5 then only reads the packages and says,
# loudly, that it skipped the rest.
# Every Wine process is ended at the end (wineserver -k) and the prefix removed.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_start=$SECONDS
timing() {  # timing NAME: prints the seconds since the previous call
  echo "== $1: $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

scripts/install-deps.sh win32
timing "packages"

# The Chinese locale, for Wine's code page 936.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  as_root localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

# Can this machine run 32-bit programs at all?
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  arch=win32
  wine=/usr/lib/wine/wine
  test_build=build-win32
  machine=i386
else
  arch=win64
  wine=/usr/lib/wine/wine64
  export WINELOADER="$wine"
  test_build=build-win64
  machine=amd64
  echo "test-win32: this kernel runs no 32-bit programs; testing an x86-64 build of the same" \
    "sources under 64-bit Wine (the 32-bit quavik.exe is built and read, not run)" >&2
fi

scripts/build-win32.sh --no-install -DCMAKE_CROSSCOMPILING_EMULATOR="$wine"
timing "cross build (build-win32)"
if [ "$test_build" = build-win64 ]; then
  QUAVIK_WIN32_BUILD_DIR=build-win64 QUAVIK_MINGW_TRIPLET=x86_64-w64-mingw32 \
    scripts/build-win32.sh --no-install -DCMAKE_CROSSCOMPILING_EMULATOR="$wine"
  timing "cross build (build-win64)"
fi

# A fresh prefix, without the prompts for Mono and Gecko (there is no HTML engine here).
# Ended with this script: every Wine process of the prefix, the prefix, the virtual screen.
source scripts/lib/display.sh
prefix_root=""
finish() {
  local status=$?
  if [ -n "$prefix_root" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix_root"
  fi
  stop_virtual_display
  exit "$status"
}
trap finish EXIT
prefix_root="$(mktemp -d)"
# Wine's server keeps its socket folder in TMPDIR and leaves the folder behind: here it goes
# with the prefix, as does everything else the tests below put there.
export TMPDIR="$prefix_root/tmp"
mkdir "$TMPDIR"
export WINEPREFIX="$prefix_root/prefix"
export WINEARCH="$arch"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
"$wine" wineboot.exe --init >/dev/null 2>&1
wineserver -w
timing "Wine prefix ($arch)"

# The unit tests start Wine processes two at a time. One server, started here and kept while
# they run (-p), with the prefix's own services brought up by a first process whose output goes
# nowhere, serves them all: two first processes no longer race to start them (a test binary
# crashed at its start so once), and no service holds a test's output open after it ends.
failed=()
wineserver -p
"$wine" cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
ctest --test-dir "$test_build" --output-on-failure -j2 || failed+=("unit tests")
wineserver -k >/dev/null 2>&1 || true
wineserver -w
timing "unit tests under Wine"

# The Linux build of the service, whose pages the Windows build's must equal.
linux_service=()
if cmake -S . -B build-win32/linux-service -DCMAKE_BUILD_TYPE=Release -DQUAVIK_GUI=OFF \
  -DQUAVIK_TESTS=OFF -DQUAVIK_BENCH=OFF -DQUAVIK_FUZZ=OFF >build-win32/linux-service.log 2>&1 &&
  cmake --build build-win32/linux-service -j2 --target quavik-service \
    >>build-win32/linux-service.log 2>&1; then
  linux_service=(--linux build-win32/linux-service/quavik-service)
else
  echo "test-win32: no Linux build of the service (its packages: scripts/install-deps.sh" \
    "build; see build-win32/linux-service.log): the Windows pages are checked, not compared" >&2
fi
timing "Linux build of the service"
WINE="$wine" bash tests/win32/service_test.sh "$test_build/quavik-service.exe" \
  "${linux_service[@]}" || failed+=("service test")
timing "service test"

resource_bytes=build-win32/src/app/quavik_version_resource.cpp
/usr/bin/python3 tests/win32/check_executable.py build-win32/quavik.exe assets/version.json \
  "$resource_bytes" --machine i386 ||
  failed+=("executable")
if [ "$test_build" = build-win64 ]; then
  /usr/bin/python3 tests/win32/check_executable.py build-win64/quavik.exe assets/version.json \
    build-win64/src/app/quavik_version_resource.cpp --machine "$machine" ||
    failed+=("executable (x86-64)")
fi
timing "executable read by pefile"

start_virtual_display 1920x1080
mkdir -p "$test_build/test-output"
WINE="$wine" bash tests/win32/window_smoke.sh "$test_build/quavik.exe" \
  "$test_build/test-output/window.png" || failed+=("window smoke test")
timing "window smoke test"
WINE="$wine" bash tests/win32/accessibility_smoke.sh "$test_build/quavik.exe" \
  "$test_build/tests/win32/msaa_probe.exe" || failed+=("accessibility test")
timing "accessibility test"

if scripts/package-win32.sh --no-install --no-build; then
  timing "packages"
  WINE=/usr/lib/wine/wine bash tests/win32/packages_test.sh \
    --screenshot "$test_build/test-output/installed-window.png" --resource-bytes "$resource_bytes" \
    build-win32/packages || failed+=("package test")
  timing "package test"
else
  failed+=("packages")
fi

# Again at 150 % (144 DPI): the program declares itself DPI aware and scales its window, units,
# fonts and picture. Wine reads the resolution when a process starts, so every Wine process of
# the prefix is ended first.
wineserver -k >/dev/null 2>&1 || true
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
  >/dev/null 2>&1 </dev/null
DPI=144 WINE="$wine" bash tests/win32/window_smoke.sh "$test_build/quavik.exe" \
  "$test_build/test-output/window-144dpi.png" || failed+=("window smoke test at 144 DPI")
timing "window smoke test at 144 DPI"

wineserver -k >/dev/null 2>&1 || true
if [ ${#failed[@]} -gt 0 ]; then
  echo "test-win32: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test-win32: all passed"
