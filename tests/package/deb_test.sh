#!/usr/bin/env bash
# The Debian package end to end, on this machine:
#   1. builds it (scripts/package-deb.sh) and checks its name, version, Depends (computed by
#      dpkg-shlibdeps) and contents;
#   2. validates the AppStream metainfo and the desktop entry; lintian reports no error and no
#      warning (the meant ones are overridden in the package, each with its reason);
#   3. installs it with apt-get; `quavik --version` from the PATH shows the package's version;
#      the installed quavik-service serves the installed pages; the installed program, with no
#      settings and no host variables, shows a search result in its window on a virtual screen
#      from the installed service it starts itself, and has the installed web-view module
#      mapped, not the one in the build tree;
#   4. purges it: no file of the package is left, nor any folder it brought.
# Needs root (or sudo) for apt-get. Refuses to run where quavik is installed already.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source scripts/lib/program.sh
source scripts/lib/search_demo.sh
source scripts/lib/service.sh

work=$(mktemp -d)
pids=()
installed=0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
cleanup() {
  local status=$?
  end_processes "${pids[@]}"
  if declare -F stop_virtual_display >/dev/null; then stop_virtual_display; fi
  if [ "$installed" -eq 1 ]; then
    echo "removing the package after a failure" >&2
    "${sudo_cmd[@]}" apt-get purge -y -qq quavik >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok   $*"; }

scripts/install-deps.sh build test package
if dpkg-query -W -f='${Status}' quavik 2>/dev/null | grep -q "installed"; then
  fail "quavik is installed already; this test installs and purges it: remove it first"
fi

# --- 1. the package ------------------------------------------------------------------------
deb=$(scripts/package-deb.sh | tail -n 1)
# The units' rectangles that the search below clicks, written by the package's build.
read_window_units "$(dirname "$deb")/window_units.txt" ||
  fail "the package's build wrote no window_units.txt"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg --print-architecture)
# The version resource's product version: the first "product_version" of the description.
version=$(sed -n 's/.*"product_version": *"\([^"]*\)".*/\1/p' assets/version.json | head -n 1)
[ "$(basename "$deb")" = "quavik_${version}_${arch}.deb" ] ||
  fail "package name $(basename "$deb"), expected quavik_${version}_${arch}.deb"
[ "$(dpkg-deb -f "$deb" Package)" = quavik ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libwxgtk3.2-1 libwxgtk-webview3.2-1 libcurl4 libpng16-16 libcpp-httplib; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
pass "$(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
pass "Depends: $depends"

dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' >"$work/paths"
app_id=example.quavik.quavik
module=/usr/lib/$multiarch/quavik/quavik-webview.so
expected=(
  /usr/bin/quavik /usr/bin/quavik-service "$module" /usr/lib/$multiarch/quavik/quavik-http.so
  /usr/share/applications/$app_id.desktop /usr/share/metainfo/$app_id.metainfo.xml
  /usr/share/man/man1/quavik.1.gz /usr/share/man/man1/quavik-service.1.gz
  /usr/share/doc/quavik/copyright /usr/share/doc/quavik/changelog.gz
  /usr/share/quavik/www/index.html /usr/share/quavik/www/tazep.html
)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/quavik.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/paths" || fail "the package lacks $path"
done
pass "the package holds the program, the module, the service and its pages, the desktop entry, the metainfo, the icons, the manual pages and the docs"

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
for size in 16 24 32 48 64 128 256; do
  got=$(identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/quavik.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
for elf in usr/bin/quavik usr/bin/quavik-service "${module#/}"; do
  file "$work/root/$elf" | grep -q ", stripped" || fail "$elf is not stripped"
done
pass "icons of the sizes their folders name; stripped binaries"

# --- 2. metadata and lintian ---------------------------------------------------------------
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
  "$work/root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo launches another desktop entry"
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
pass "metainfo and desktop entry valid"
# One run, every tag shown with the overridden ones; errors and warnings fail the test.
lintian --info --show-overrides --fail-on none "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian did not run"
cat "$work/lintian.txt"
if grep -qE "^(E|W): " "$work/lintian.txt"; then fail "lintian reports errors or warnings"; fi
pass "lintian: no error, no warning"

# --- 3. installed --------------------------------------------------------------------------
# The screen first, so that nothing is installed when there is none; this script's cleanup
# stops it.
source scripts/lib/display.sh
start_virtual_display 1920x1080 || fail "no virtual screen"

# The package's folders that exist before it comes: those alone may stay after the purge.
while read -r path; do
  if [[ "$path" == */ && -d "$path" ]]; then echo "$path"; fi
done <"$work/paths" >"$work/folders-before"
installed=1
"${sudo_cmd[@]}" apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get install: $(cat "$work/apt.log")"
[ "$(command -v quavik)" = /usr/bin/quavik ] || fail "quavik on the PATH is $(command -v quavik)"
banner=$(quavik --version)
[ "${banner##* }" = "$version" ] || fail "quavik --version prints \"$banner\", expected version $version"
pass "quavik --version: $banner"
quavik --help >/dev/null || fail "quavik --help"
[ "$(man -w quavik 2>/dev/null)" = /usr/share/man/man1/quavik.1.gz ] || fail "man cannot find quavik(1)"
pass "quavik --help and man quavik"

start_service "$work/service.log" quavik-service
pids+=("$service_pid")
port=$(service_port "$work/service.log") ||
  fail "the installed service did not start: $(cat "$work/service.log")"
curl -sf "http://127.0.0.1:$port/tazep" -o "$work/tazep.html" || fail "the service has no /tazep"
cmp -s "$work/tazep.html" /usr/share/quavik/www/tazep.html || fail "/tazep is not the installed page"
pass "the installed service serves the installed pages on port $port"

# As a new user starts it: no settings file, no host variables. It passes on what its service
# logs.
mkdir "$work/home"
env -u QUAVIK_SEARCH_HOST -u QUAVIK_UPDATE_HOST HOME="$work/home" \
  XDG_CONFIG_HOME="$work/home/.config" quavik 2>"$work/program.err" &
app=$!
pids+=($app)
window=$(program_window "$app") || fail "no window appeared"
search_through_window "$window" 10 101 AAAA "$work/program.err" "$work/shot.png" ||
  fail "the result page did not appear in the window: $(cat "$work/program.err")"
grep -q "^GET /num.php?shengfenid=10&shiquid=101&lh=AAAA 200$" "$work/program.err" ||
  fail "the bundled service was not asked for 10/101/AAAA"
bundled=$(pgrep -P "$app" -x quavik-service | head -n 1)
[ -n "$bundled" ] && [ "$(readlink "/proc/$bundled/exe")" = /usr/bin/quavik-service ] ||
  fail "the program's service is not the installed /usr/bin/quavik-service"
mapped=$({ grep -F quavik-webview.so "/proc/$app/maps" || true; } | awk '{print $6}' | sort -u)
[ "$mapped" = "$module" ] || fail "the installed program mapped '$mapped', expected '$module'"
pass "with no settings, a search shows the page of the installed service the program started; the web-view module mapped is $mapped"
end_with_escape "$window" "$app" || fail "the program did not end after Esc"
[ "$program_status" -eq 0 ] || fail "exit code $program_status after Esc"

# --- 4. purged -----------------------------------------------------------------------------
"${sudo_cmd[@]}" apt-get purge -y -qq quavik >"$work/apt.log" 2>&1 ||
  fail "apt-get purge: $(cat "$work/apt.log")"
installed=0
if dpkg-query -W -f='${Status}' quavik 2>/dev/null | grep -q "installed"; then
  fail "quavik is still installed after the purge"
fi
left=()
while read -r path; do
  if [[ "$path" == */ ]]; then
    if [ -d "$path" ] && ! grep -qxF "$path" "$work/folders-before"; then left+=("$path"); fi
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$work/paths"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
pass "purged: none of its $(grep -vc '/$' "$work/paths") files and no folder of its own is left"
echo "PASS"
