#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already present.
# Usage: scripts/install-deps.sh [build|test|package|fuzz|format|bench|win32]...
#        (default: build test)
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config ccache
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwebkit2gtk-4.0-dev
  libcurl4-openssl-dev libpng-dev zlib1g-dev
  libcpp-httplib-dev
  libgtk-3-dev
  fonts-noto-cjk
)
# (apache2-utils: ab, the load client of bench/service_load.sh)
test_packages=(
  libgtest-dev
  xvfb xauth openbox x11-utils xdotool imagemagick
  weston xwayland
  curl iproute2 procps apache2-utils
  dbus at-spi2-core gir1.2-atspi-2.0 python3-gi
  python3
)
# The Debian package: dpkg-shlibdeps and dpkg-buildflags, file (CPack finds the ELF files with
# it), and the checkers of the package, its metadata and its desktop entry.
package_packages=(dpkg-dev file lintian appstream desktop-file-utils)
fuzz_packages=(clang libclang-rt-14-dev)
format_packages=(clang-format git)
# The benchmarks count the instructions of a start with callgrind.
bench_packages=(valgrind)
# The Windows build: the i686 MinGW-w64 cross toolchain, GoogleTest's sources (built with it),
# 32-bit Wine to run the results on a virtual screen, the zh_CN locale (code page 936 in Wine),
# and an independent reader of the executable's version resource. Where the kernel runs no
# 32-bit code, scripts/test-win32.sh tests a second, x86-64 build of the same sources under
# 64-bit Wine: hence the x86-64 toolchain and wine64. NSIS makes the installer
# (scripts/package-win32.sh); the zip is CMake's own. The service's cpp-httplib is built from
# Debian's source package (scripts/fetch-httplib-source.sh): apt-get source unpacks it with
# dpkg-source (dpkg-dev); its test under Wine asks it with curl and loads it with ab
# (apache2-utils).
win32_packages=(
  cmake make dpkg-dev curl apache2-utils
  g++ pkg-config libcpp-httplib-dev libcurl4-openssl-dev libpng-dev zlib1g-dev
  gcc-mingw-w64-i686 g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev
  gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  googletest
  wine wine32:i386 wine64
  xvfb xauth openbox x11-utils x11-apps xdotool
  locales python3-pefile
  nsis
)

wanted=()
groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(build test)
for group in "${groups[@]}"; do
  case "$group" in
    build) wanted+=("${build_packages[@]}") ;;
    test) wanted+=("${test_packages[@]}") ;;
    package) wanted+=("${package_packages[@]}") ;;
    fuzz) wanted+=("${fuzz_packages[@]}") ;;
    format) wanted+=("${format_packages[@]}") ;;
    bench) wanted+=("${bench_packages[@]}") ;;
    win32)
      wanted+=("${win32_packages[@]}")
      # wine32 comes from the i386 architecture; an added architecture needs fresh lists.
      # (apt-get update below runs, since wine32:i386 is then missing).
      if ! dpkg --print-foreign-architectures | grep -qx i386; then
        if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture i386; else sudo dpkg --add-architecture i386; fi
      fi
      ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
# The desktop libraries come with their recommended companions (the web engine's runtime
# pieces among them); the Windows toolchain and Wine without theirs, which are many and unused.
recommends=()
for group in "${groups[@]}"; do
  [ "$group" = win32 ] && recommends=(--no-install-recommends)
done
"${sudo_cmd[@]}" apt-get install -y -qq "${recommends[@]}" "${missing[@]}"
