#!/usr/bin/env bash
# Builds the Debian package: configures build-deb/ for /usr with Debian's build flags
# (dpkg-buildflags: all hardening, file-prefix maps), builds the program, the web-view module and
# the service, and runs `cpack -G DEB`. Prints the package's path on its last line.
# Installs missing Debian packages first.
#   scripts/package-deb.sh [BUILD_DIR]     (default build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-deb}

scripts/install-deps.sh build package >&2
# Every hardening feature, bind-now among them: the program resolves its few hundred imports
# at start anyway, and the web-view module is loaded with all its symbols bound.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build_dir" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUAVIK_TESTS=OFF -DQUAVIK_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" >&2
cmake --build "$build_dir" -j2 >&2
# A package left from an earlier run must not pass for this one.
rm -f "$build_dir"/quavik_*.deb
(cd "$build_dir" && cpack -G DEB) >&2
package=$(ls "$build_dir"/quavik_*.deb)
[ "$(wc -l <<<"$package")" -eq 1 ] || { echo "package-deb: expected one package: $package" >&2; exit 1; }
echo "$(cd "$(dirname "$package")" && pwd)/$(basename "$package")"
