#!/usr/bin/env bash
# Gets cpp-httplib's header for the Windows build. Debian packages no MinGW build of it, but its
# source package holds the header-only httplib.h, which MinGW-w64 compiles as it stands.
#   scripts/fetch-httplib-source.sh DIR   leaves DIR/include/httplib.h (and DIR/version.txt)
# The source package comes through a private apt configuration under DIR (its own sources
# list, package lists and cache), whose deb-src entries are derived from the machine's own apt
# sources: the same URIs, suites, components and keys, of type deb-src. The system's apt setup
# is read, never changed. Once DIR/include/httplib.h is there, nothing is fetched again.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: scripts/fetch-httplib-source.sh DIR" >&2
  exit 2
fi
mkdir -p "$1"
dir="$(realpath "$1")"
if [ -s "$dir/include/httplib.h" ]; then
  exit 0
fi

work="$dir/apt"
trap 'rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial" "$work/get"

# The machine's source lists, where apt itself looks for them.
source_list=/etc/apt/sources.list
source_parts=/etc/apt/sources.list.d
eval "$(apt-config shell source_list Dir::Etc::sourcelist/f source_parts Dir::Etc::sourceparts/d)"

# One-line entries ("deb [options] URI suite components..."): each deb line again as deb-src.
one_line_sources() {
  sed -n -E 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "$@"
}
# deb822 stanzas: each enabled stanza whose Types hold "deb" again with "Types: deb-src" (URIs,
# Suites, Components and Signed-By as they are; comments and Architectures dropped).
deb822_sources() {
  awk '
    function flush() {
      if (stanza != "" && has_deb && !disabled) { printf "Types: deb-src\n%s\n", stanza }
      stanza = ""; has_deb = 0; disabled = 0; field = ""
    }
    /^[[:space:]]*#/ { next }
    /^[[:space:]]*$/ { flush(); next }
    /^[[:space:]]/ { if (field != "drop") stanza = stanza $0 "\n"; next }
    {
      name = tolower(substr($0, 1, index($0, ":") - 1))
      value = substr($0, index($0, ":") + 1)
      field = ""
      if (name == "types") {
        if (value ~ /(^|[[:space:]])deb([[:space:]]|$)/) has_deb = 1
        field = "drop"; next
      }
      if (name == "enabled" && value ~ /^[[:space:]]*(no|false|0)[[:space:]]*$/) disabled = 1
      if (name == "enabled" || name == "architectures") { field = "drop"; next }
      stanza = stanza $0 "\n"
    }
    END { flush() }
  ' "$@"
}

list="$work/sources.list"
: >"$list"
[ -f "$source_list" ] && one_line_sources "$source_list" >>"$list"
for file in "$source_parts"/*.list; do
  [ -f "$file" ] && one_line_sources "$file" >>"$list"
done
for file in "$source_parts"/*.sources; do
  [ -f "$file" ] && deb822_sources "$file" >"$work/sources.list.d/$(basename "$file")"
done
if [ ! -s "$list" ] && ! grep -qs '^Types: deb-src' "$work/sources.list.d/"*.sources; then
  echo "fetch-httplib-source: no deb entry in $source_list or $source_parts to derive a" \
    "deb-src entry from" >&2
  exit 1
fi

apt_options=(
  -o "Dir::Etc::SourceList=$list"
  -o "Dir::Etc::SourceParts=$work/sources.list.d"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  -o "Debug::NoLocking=1"
)
# As root, apt would hand the download to its unprivileged user, who cannot write here.
[ "$(id -u)" -eq 0 ] && apt_options+=(-o "APT::Sandbox::User=root")

echo "fetch-httplib-source: fetching cpp-httplib's Debian source package" >&2
apt-get "${apt_options[@]}" -qq update
(cd "$work/get" && apt-get "${apt_options[@]}" -qq source cpp-httplib >/dev/null)

header="$(find "$work/get" -mindepth 2 -maxdepth 2 -name httplib.h -print -quit)"
if [ -z "$header" ]; then
  echo "fetch-httplib-source: the source package holds no httplib.h" >&2
  exit 1
fi
version="$(sed -n -E 's/^#define CPPHTTPLIB_VERSION "([^"]+)".*/\1/p' "$header")"
mkdir -p "$dir/include"
cp "$header" "$dir/include/httplib.h.new"
mv "$dir/include/httplib.h.new" "$dir/include/httplib.h"
echo "${version:-unknown}" >"$dir/version.txt"
echo "fetch-httplib-source: cpp-httplib ${version:-(no version)} in $dir/include" >&2
