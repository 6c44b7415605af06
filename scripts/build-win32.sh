#!/usr/bin/env bash
# Cross-builds the Windows program, build-win32/quavik.exe (32-bit, statically linked), the
# local service build-win32/quavik-service.exe and their unit tests with Debian's i686 MinGW-w64
# toolchain. The service's cpp-httplib comes from Debian's source package, fetched once into
# <build folder>/cpp-httplib (scripts/fetch-httplib-source.sh).
#   scripts/build-win32.sh                  installs the toolchain if missing, builds build-win32/
#   scripts/build-win32.sh --no-install     builds only
# Further arguments go to the CMake configuration (scripts/test-win32.sh passes the emulator
# that runs the tests).
# QUAVIK_WIN32_BUILD_DIR and QUAVIK_MINGW_TRIPLET pick another build folder and target (the
# tests use build-win64/ with x86_64-w64-mingw32 where the machine runs no 32-bit code).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--no-install" ]; then
  shift
else
  scripts/install-deps.sh win32
fi
build_dir="${QUAVIK_WIN32_BUILD_DIR:-build-win32}"
triplet="${QUAVIK_MINGW_TRIPLET:-i686-w64-mingw32}"

httplib_dir="$(realpath -m "$build_dir/cpp-httplib")"
scripts/fetch-httplib-source.sh "$httplib_dir"

# The service's sample stock is written by the project's generator, which the cross-build
# cannot run: a native build of the generator alone writes it (the same bytes on every system).
host_dir="$build_dir/host"
cmake -S . -B "$host_dir" -DCMAKE_BUILD_TYPE=Release -DQUAVIK_GUI=OFF -DQUAVIK_TESTS=OFF \
  -DQUAVIK_BENCH=OFF -DQUAVIK_FUZZ=OFF >/dev/null
cmake --build "$host_dir" -j2 --target quavik-stock-generate
sample_stock="$(realpath -m "$build_dir/sample_stock.csv")"
"$host_dir/service/quavik-stock-generate" "$sample_stock"

cmake -S . -B "$build_dir" \
  -DQUAVIK_HTTPLIB_INCLUDE_DIR="$httplib_dir/include" \
  -DQUAVIK_SAMPLE_STOCK="$sample_stock" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw32.cmake" \
  -DQUAVIK_MINGW_TRIPLET="$triplet" \
  -DCMAKE_BUILD_TYPE=Release \
  -DQUAVIK_BENCH=OFF -DQUAVIK_FUZZ=OFF -DQUAVIK_SANITIZE=OFF "$@"
cmake --build "$build_dir" -j2
