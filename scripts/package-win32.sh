#!/usr/bin/env bash
# The Windows packages, made from the 32-bit build (build-win32/quavik.exe and the local service
# build-win32/quavik-service.exe) with names and version taken from assets/version.json:
#   build-win32/packages/quavik-<version>-setup.exe  installer (NSIS, per-user, Chinese texts)
#   build-win32/packages/quavik-<version>-win32.zip  quavik-<version>-win32/{quavik.exe,
#                                                    quavik-service.exe,www/,README.txt}
# Both carry the programs without their symbol tables and debugging sections, and the service's
# pages (service/www) in www beside it, where it looks for them.
#   scripts/package-win32.sh               installs the win32 package group if needed, builds
#                                          build-win32/ (scripts/build-win32.sh), packages
#   scripts/package-win32.sh --no-install  skips the package check
#   scripts/package-win32.sh --no-build    packages build-win32/quavik.exe as it is
# QUAVIK_PACKAGE_DESCRIPTION names another version description and QUAVIK_PACKAGE_DIR another
# output folder (the package test makes an older version's installer that way).
set -euo pipefail
cd "$(dirname "$0")/.."

install=1
build=1
for argument in "$@"; do
  case "$argument" in
    --no-install) install=0 ;;
    --no-build) build=0 ;;
    *) echo "usage: scripts/package-win32.sh [--no-install] [--no-build]" >&2; exit 2 ;;
  esac
done

if [ "$install" = 1 ]; then
  scripts/install-deps.sh win32
fi
if [ "$build" = 1 ]; then
  scripts/build-win32.sh --no-install
fi
exe=build-win32/quavik.exe
service_exe=build-win32/quavik-service.exe
for file in "$exe" "$service_exe"; do
  if [ ! -f "$file" ]; then
    echo "package-win32: $file is missing; build it with scripts/build-win32.sh" >&2
    exit 1
  fi
done

description="$(realpath "${QUAVIK_PACKAGE_DESCRIPTION:-assets/version.json}")"
mkdir -p "${QUAVIK_PACKAGE_DIR:-build-win32/packages}"
out="$(realpath "${QUAVIK_PACKAGE_DIR:-build-win32/packages}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Version, installer defines and README, from the version description.
cmake -DDESCRIPTION="$description" -DOUT_DIR="$work" \
  -DREADME="$PWD/packaging/win32/README.txt.in" -P packaging/win32/package_files.cmake
read -r version <"$work/version.txt"
name="quavik-$version-win32"
setup="$out/quavik-$version-setup.exe"
zip="$out/$name.zip"

# The files as shipped, in the folder the zip holds.
stage="$work/$name"
mkdir -p "$stage"
i686-w64-mingw32-strip --strip-all -o "$stage/quavik.exe" "$exe"
i686-w64-mingw32-strip --strip-all -o "$stage/quavik-service.exe" "$service_exe"
cp -r service/www "$stage/www"
cp "$work/README.txt" "$stage/README.txt"

rm -f "$setup" "$zip"
makensis -V2 -WX -INPUTCHARSET UTF8 \
  -DQUAVIK_VERSION_NSH="$work/version.nsh" \
  -DQUAVIK_STAGE="$stage" \
  -DQUAVIK_ICON="$PWD/assets/icon.ico" \
  -DQUAVIK_OUTFILE="$setup" \
  packaging/win32/quavik.nsi
(cd "$work" && cmake -E tar cf "$zip" --format=zip "$name")

for package in "$setup" "$zip"; do
  printf 'package-win32: %s (%s bytes)\n' "$package" "$(stat -c %s "$package")"
done
