#!/usr/bin/env bash
# The Windows packages, used as a person would use them, in a fresh Wine prefix of their own:
#   - both read without running them (check_packages.py): the zip's files, the installer's
#     version resource; the zip's quavik.exe also by check_executable.py when --resource-bytes
#     names the build's generated version-resource bytes;
#   - the zip's quavik.exe prints its version; the zip's quavik-service.exe answers the number
#     search and serves the pages beside it;
#   - an older version's installer (made here from a copy of the version description) to a
#     folder of the user's (/D=), then the settings file, then a silent install of this version
#     over it: it goes to the same folder, the settings stay as they were; files, shortcuts
#     (target and icon), the entry in the list of installed programs and the browser-emulation
#     value are in place;
#   - the installed quavik.exe prints its version; the Start-menu shortcut starts the window
#     (its title, its units drawn); while it runs, a silent install stops with exit code 2 and
#     an uninstall removes nothing; Esc ends it with exit code 0;
#   - started again, with no search host set, a search brings up the installed
#     quavik-service.exe, which answers it; the program killed (SIGKILL), its service ends too;
#   - a silent uninstall leaves the prefix's files and HKCU as they were before the first
#     install, the settings file aside (and the user's folder that held the program); a silent
#     install to the default folder and `uninstall.exe /S /PURGE` leave them exactly as they
#     were.
# Where this machine runs no 32-bit programs, the installer is a 32-bit program that cannot
# run: everything that runs under Wine is skipped, loudly, and the rest still runs.
#
# Usage: packages_test.sh [--screenshot PNG] [--resource-bytes FILE] PACKAGE_DIR
# PACKAGE_DIR holds quavik-<version>-setup.exe and quavik-<version>-win32.zip, <version> as
# assets/version.json gives it (scripts/package-win32.sh writes them to build-win32/packages).
# Needs DISPLAY (a 1920x1080 screen with a window manager), the zh_CN.UTF-8 locale (Wine's
# code page 936), makensis; WINE is the 32-bit Wine loader (default /usr/lib/wine/wine).
# Waits for conditions, never for fixed times; ends every process it started (wineserver -k for
# its own prefix) and removes its folder, the prefix and a home folder for Wine among them.
set -euo pipefail

screenshot=""
resource_bytes=""
while [ $# -gt 1 ]; do
  case "$1" in
    --screenshot) screenshot="$2"; shift 2 ;;
    --resource-bytes) resource_bytes="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 1 ]; then
  echo "usage: packages_test.sh [--screenshot PNG] [--resource-bytes FILE] PACKAGE_DIR" >&2
  exit 2
fi
packages="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/lib/program.sh"  # wait_for, titled_window, end_with_escape
root="$(cd "$here/../.." && pwd)"
description="$root/assets/version.json"
wine="${WINE:-/usr/lib/wine/wine}"
work="$(mktemp -d)"
program_pid=""
service_pid=""

cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  if [ -d "$work/prefix" ]; then
    WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$work/prefix" wineserver -w >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
skipped=0
check() {  # check NAME CONDITION-COMMAND...
  local name="$1"
  shift
  if "$@"; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    failed=$((failed + 1))
  fi
}
summary() {
  echo "packages: $passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ]
}

# What the packages must say, from the version description.
eval "$(/usr/bin/python3 - "$description" <<'EOF'
import json, shlex, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
s = {e["key"]: e["value"] for e in d["string_tables"][0]["strings"]}
for name, value in (("product_name", s["ProductName"]), ("company", s["CompanyName"]),
                    ("version", d["fixed"]["product_version"])):
    print("%s=%s" % (name, shlex.quote(value)))
EOF
)"
# `quavik.exe --version` prints "<ProductName> <ProductVersion>"; the window's title is its own
# (the window definition's, as in window_smoke.sh).
banner="$product_name $version"
setup="$packages/quavik-$version-setup.exe"
zip="$packages/quavik-$version-win32.zip"
title="Quavik靓号扫描软件KM1.0           Velmora论坛   全网首发"
shortcut_name="$product_name.lnk"

for package in "$setup" "$zip"; do
  if [ ! -f "$package" ]; then
    echo "FAIL $package is missing (scripts/package-win32.sh makes it)"
    exit 1
  fi
done

# --- read, not run ----------------------------------------------------------------------------
/usr/bin/python3 "$here/check_packages.py" "$setup" "$zip" "$description" "$root/service/www" \
  --extract "$work/unzipped" >"$work/static.txt" || true
while IFS= read -r line; do
  if [[ "$line" == "ok "* ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  echo "$line"
done <"$work/static.txt"
zip_folder="$work/unzipped/quavik-$version-win32"
if [ -n "$resource_bytes" ]; then
  read_by_pefile() {
    /usr/bin/python3 "$here/check_executable.py" "$zip_folder/quavik.exe" "$description" \
      "$resource_bytes" --machine i386 >"$work/executable.txt" 2>&1 ||
      { grep -v '^ok' "$work/executable.txt" | sed 's/^/     /'; return 1; }
  }
  check "the zip's quavik.exe, read by check_executable.py: resources, imports (stripped)" \
    read_by_pefile
fi

# Descriptions that make no package, each with its message; nothing is written.
describe() {  # describe OUT.json FIXED-VERSION STRING-VERSION [COMPANY]: a changed description
  /usr/bin/python3 - "$description" "$@" <<'PYTHON'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
d["fixed"]["product_version"] = sys.argv[3]
for entry in d["string_tables"][0]["strings"]:
    if entry["key"] == "ProductVersion":
        entry["value"] = sys.argv[4]
    if entry["key"] == "CompanyName" and len(sys.argv) > 5:
        entry["value"] = sys.argv[5]
json.dump(d, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PYTHON
}
refused() {  # refused FOLDER MESSAGE-PART: package-win32.sh fails on FOLDER/version.json, says so
  ! QUAVIK_PACKAGE_DESCRIPTION="$1/version.json" QUAVIK_PACKAGE_DIR="$1" \
    "$root/scripts/package-win32.sh" --no-install --no-build >"$1.txt" 2>&1 &&
    tr -s ' \n' ' ' <"$1.txt" | grep -qF "$2" &&
    [ "$(ls "$1")" = version.json ] ||
    { sed 's/^/     /' "$1.txt"; return 1; }
}
while IFS="|" read -r case fixed string publisher message; do
  mkdir -p "$work/refused-$case"
  describe "$work/refused-$case/version.json" "$fixed" "$string" "$publisher"
  check "package-win32.sh refuses a description: $case" refused "$work/refused-$case" "$message"
done <<'CASES'
two product versions|1.2.0.0|1.2.0.1|Quavik|product_version "1.2.0.0" and the string ProductVersion "1.2.0.1" differ
not a.b.c.d|1.2.0|1.2.0|Quavik|product_version "1.2.0" is not a version a.b.c.d
an NSIS escape in a text|1.2.0.0|1.2.0.0|Quavik $\n|"Quavik $\n" holds a line break or one of
an NSIS define in a text|1.2.0.0|1.2.0.0|Quavik ${X}|"Quavik ${X}" holds a line break or one of
CASES

# --- under Wine -------------------------------------------------------------------------------
if ! "$wine" --version >/dev/null 2>&1; then
  echo "######################################################################################"
  echo "SKIPPED: the installer, the installed program and the zip's quavik.exe under Wine."
  echo "  They are 32-bit Windows programs (NSIS makes only 32-bit installers), and this machine"
  echo "  runs no 32-bit Windows programs: \"$wine --version\" fails."
  echo "  Only the packages' contents were checked."
  echo "######################################################################################"
  skipped=$((skipped + 1))
  summary
  exit
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "packages_test: needs DISPLAY (a screen with a window manager)" >&2
  exit 1
fi

# A fresh prefix with a home folder of its own: Wine links the user's Desktop and Documents to
# $HOME, and the desktop shortcut lands there. No menu entries for the host's desktop
# (winemenubuilder), no prompts for Mono and Gecko.
mkdir -p "$work/home"
export HOME="$work/home"
export WINEPREFIX="$work/prefix"
export WINEARCH=win32
unset WINELOADER
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=-all
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
"$wine" wineboot.exe --init >/dev/null 2>&1
wineserver -w

# Windows paths of the user's folders, and where they are here.
"$wine" cmd.exe /c 'echo %LOCALAPPDATA%& echo %APPDATA%& echo %USERPROFILE%' 2>/dev/null |
  iconv -f GBK -t UTF-8 | tr -d '\r' >"$work/folders.txt"
{ read -r local_app_data; read -r app_data; read -r user_profile; } <"$work/folders.txt"
unix_path() {  # unix_path 'C:\...': the same place in the prefix
  local path="${1#[Cc]:\\}"
  printf '%s/drive_c/%s' "$WINEPREFIX" "${path//\\//}"
}
# The older version goes to a folder of the user's choice (/D=) inside a folder of theirs; the
# upgrade must find it there. After the first uninstall, installs go to the default folder.
chosen_dir_win='C:\Tools\Quavik'
default_dir_win="$local_app_data\\Programs\\Quavik"
install_dir_win="$chosen_dir_win"
install_dir="$(unix_path "$install_dir_win")"
mkdir -p "$(unix_path 'C:\Tools')"
start_menu_link_win="$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\$shortcut_name"
start_menu_link="$(unix_path "$start_menu_link_win")"
desktop_link="$(unix_path "$user_profile\\Desktop\\$shortcut_name")"
settings="$(unix_path "$app_data\\Quavik\\quavik.ini")"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quavik'
emulation_key='HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION'

# The prefix as a list of files (C:\windows aside, the home folder with them) and HKCU without
# Wine's timestamps. Read after every Wine process has ended (wineserver -w), so the registry
# is on disk. NSIS's uninstaller runs from a copy in %TEMP%, which Windows deletes at the next
# start (a pending rename): that copy is left out. So is what the system's web browser control
# keeps for its user once it has shown a page (its cache, its cookie index, its proxy setting):
# the system's, as on Windows, not the program's to remove.
snapshot() {  # snapshot NAME
  # A program left running (a box nobody answers) would hold this wait for ever: it is bounded,
  # and what is still running is ended and counted as a failure.
  if ! timeout 120 wineserver -w; then
    check "every Wine process ended before the snapshot \"$1\"" false
    wineserver -k || true
    wineserver -w || true
  fi
  {
    (cd "$WINEPREFIX" && find drive_c -path drive_c/windows -prune -o -print)
    (cd "$HOME" && find . -mindepth 1 | sed 's|^\.|home|')
  } | grep -v -e '/Temp/~nsu[^/]*\.tmp' -e '/Microsoft/Windows/INetC[a-z]*/.' |
    LC_ALL=C sort >"$work/$1.files"
  sed -e 's/^\(\[.*\]\) [0-9]*$/\1/' -e '/^#time=/d' -e '/^"ProxyEnable"=/d' \
    "$WINEPREFIX/user.reg" >"$work/$1.reg"
}
same_files() { diff -u "$work/$1.files" "$work/$2.files"; }
same_registry() { diff -u "$work/$1.reg" "$work/$2.reg"; }
no_quavik_in_hklm() { ! grep -qi 'quavik' "$WINEPREFIX/system.reg"; }

# `wine reg query KEY` in values: the value's data by name (reg prints in code page 936).
query_key() {  # query_key KEY: fills the array "values"
  declare -gA values=()
  local line name type data
  "$wine" reg query "$1" 2>/dev/null | iconv -f GBK -t UTF-8 | tr -d '\r' >"$work/query.txt" ||
    true
  while IFS= read -r line; do
    if [[ "$line" =~ ^\ \ \ \ ([^ ].*)\ \ \ \ (REG_[A-Z_]+)\ \ \ \ (.*)$ ]]; then
      name="${BASH_REMATCH[1]}"
      data="${BASH_REMATCH[3]}"
      values["$name"]="$data"
    fi
  done <"$work/query.txt"
}
key_absent() { ! "$wine" reg query "$1" >/dev/null 2>&1; }
value_is() {  # value_is NAME EXPECTED
  [ "${values[$1]-<absent>}" = "$2" ] || { echo "     $1: \"${values[$1]-<absent>}\"" >&2; return 1; }
}

version_of() {  # version_of EXE: what `EXE --version` prints, in UTF-8
  timeout 120 "$wine" "$1" --version 2>/dev/null | tr -d '\r' | iconv -f GBK -t UTF-8 || true
}

shortcut_points_to_program() {  # shortcut_points_to_program LINK
  [ -f "$1" ] || return 1
  /usr/bin/python3 "$here/shortcut.py" "$1" >"$work/link.txt" || return 1
  diff -u - "$work/link.txt" <<EOF
target=$install_dir_win\\quavik.exe
working_dir=$install_dir_win
arguments=
icon=$install_dir_win\\quavik.exe
icon_index=0
EOF
}

# --- the zip's program ------------------------------------------------------------------------
zip_version="$(version_of "$zip_folder/quavik.exe")"
check "the zip's quavik.exe --version prints \"$banner\" (got \"$zip_version\")" \
  test "$zip_version" = "$banner"

# The zip's service, from its own folder: it listens, answers the number search and finds its
# pages in www beside it; Ctrl+C (SIGINT under Wine) ends it with exit code 0.
zip_service_answers() {
  local line="" port status=0
  mkfifo "$work/service.out"
  "$wine" "$zip_folder/quavik-service.exe" --port 0 --quiet >"$work/service.out" 2>/dev/null &
  service_pid=$!
  IFS= read -r -t 60 line <"$work/service.out" || true
  port=${line##*:}
  curl -s --max-time 20 "http://127.0.0.1:$port/num.php?shengfenid=10&shiquid=101&lh=AAAA" \
    >"$work/service-search.html" || true
  curl -s --max-time 20 -o "$work/service-tazep.html" "http://127.0.0.1:$port/tazep" || true
  kill -INT "$service_pid" 2>/dev/null || true
  wait "$service_pid" || status=$?
  service_pid=""
  [[ "$line" == "listening on http://127.0.0.1:"* ]] &&
    grep -qF '<title>内蒙古地区 呼和浩特 - AAAA 靓号</title>' "$work/service-search.html" &&
    cmp -s "$work/service-tazep.html" "$zip_folder/www/tazep.html" && [ "$status" = 0 ]
}
check "the zip's quavik-service.exe answers the number search, serves its www, stops on Ctrl+C" \
  zip_service_answers

snapshot before

# --- an older version in a folder of the user's, the settings, this version over it ----------
older="$work/older"
mkdir -p "$older"
# Its publisher has what NSIS would otherwise read as quotes, variables and comments.
older_company='Quavik "老版本" $INSTDIR $$ 100% C:\\ ;#'
describe "$older/version.json" 0.9.0.0 0.9.0.0 "$older_company"
QUAVIK_PACKAGE_DESCRIPTION="$older/version.json" QUAVIK_PACKAGE_DIR="$older" \
  "$root/scripts/package-win32.sh" --no-install --no-build >/dev/null
status=0
"$wine" "$older/quavik-0.9.0.0-setup.exe" /S "/D=$chosen_dir_win" || status=$?
query_key "$uninstall_key"
check "the older version installs silently to /D=$chosen_dir_win (exit code $status)" \
  eval 'test "$status" -eq 0 && value_is DisplayVersion 0.9.0.0 &&
        value_is InstallLocation "$chosen_dir_win" && [ -f "$install_dir/quavik.exe" ]'
check "the older version's Publisher is its description's, character for character" \
  value_is Publisher "$older_company"

# A setting the program takes that leaves the search to the bundled service.
mkdir -p "$(dirname "$settings")"
printf '[quavik]\r\nupdate_host = 127.0.0.1:8080\r\n' >"$settings"
touch -d '2020-01-02 03:04:05' "$settings"
cp -p "$settings" "$work/settings.ini"
settings_kept() {
  cmp -s "$settings" "$work/settings.ini" &&
    [ "$(stat -c %Y "$settings")" = "$(stat -c %Y "$work/settings.ini")" ]
}

status=0
"$wine" "$setup" /S || status=$?
check "this version installs silently over the older one, in its folder (exit code $status)" \
  eval 'test "$status" -eq 0 && [ ! -e "$(unix_path "$default_dir_win")" ]'
check "the upgrade left the settings file as it was (bytes and time)" settings_kept

check "installed: quavik.exe, quavik-service.exe, its www and README.txt as the zip has them, uninstall.exe" \
  eval 'cmp -s "$install_dir/quavik.exe" "$zip_folder/quavik.exe" &&
        cmp -s "$install_dir/quavik-service.exe" "$zip_folder/quavik-service.exe" &&
        diff -r "$install_dir/www" "$zip_folder/www" >/dev/null &&
        cmp -s "$install_dir/README.txt" "$zip_folder/README.txt" &&
        [ -f "$install_dir/uninstall.exe" ] &&
        [ "$(ls "$install_dir" | LC_ALL=C sort | tr "\n" " ")" = "README.txt quavik-service.exe quavik.exe uninstall.exe www " ]'
check "Start-menu shortcut \"$shortcut_name\": the program, its folder, its icon" \
  shortcut_points_to_program "$start_menu_link"
check "desktop shortcut (selected by default): the same" shortcut_points_to_program "$desktop_link"

query_key "$uninstall_key"
# Every file, those of www/ too; the installer's count may round each file's size.
installed_bytes=$(find "$install_dir" -type f -printf '%s\n' | awk '{sum += $1} END {print sum + 0}')
installed_files=$(find "$install_dir" -type f | wc -l)
size_kb=$((installed_bytes / 1024))
estimated=$(( ${values[EstimatedSize]:-0} ))
check "uninstall entry: DisplayName \"$product_name\"" value_is DisplayName "$product_name"
check "uninstall entry: DisplayVersion $version" value_is DisplayVersion "$version"
check "uninstall entry: Publisher \"$company\"" value_is Publisher "$company"
check "uninstall entry: DisplayIcon, InstallLocation" eval \
  'value_is DisplayIcon "$install_dir_win\\quavik.exe,0" &&
   value_is InstallLocation "$install_dir_win"'
check "uninstall entry: UninstallString, QuietUninstallString" eval \
  'value_is UninstallString "\"$install_dir_win\\uninstall.exe\"" &&
   value_is QuietUninstallString "\"$install_dir_win\\uninstall.exe\" /S"'
check "uninstall entry: NoModify, NoRepair" eval 'value_is NoModify 0x1 && value_is NoRepair 0x1'
check "uninstall entry: EstimatedSize $estimated KB for $installed_bytes bytes of files" \
  test "$estimated" -ge $((size_kb - installed_files)) -a "$estimated" -le $((size_kb + installed_files))
query_key "$emulation_key"
check "browser emulation: quavik.exe = 11001" value_is quavik.exe 0x2af9

# searches_on_bundled_service WINDOW LOG: a search typed into the program's window (96 DPI)
# brings up the bundled service, which the program's log (LOG) names and which answers the same
# search with its sample.
searches_on_bundled_service() {
  local geometry left top host
  geometry="$(xwininfo -id "$1")"
  left="$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")"
  top="$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")"
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  windows_search "$left" "$top"
  wait_for 60 bundled_service_host "$2" >/dev/null || return 1
  host="$(bundled_service_host "$2")"
  curl -s --max-time 20 -o "$work/bundled-search.html" \
    "http://$host/num.php?shengfenid=10&shiquid=101&lh=AAAA" &&
    grep -qF '<title>内蒙古地区 呼和浩特 - AAAA 靓号</title>' "$work/bundled-search.html" &&
    grep -qF '样例数据' "$work/bundled-search.html"
}

# --- the installed program --------------------------------------------------------------------
installed_version="$(version_of "$install_dir/quavik.exe")"
check "the installed quavik.exe --version prints \"$banner\" (got \"$installed_version\")" \
  test "$installed_version" = "$banner"

"$wine" start /wait "$start_menu_link_win" >"$work/program.out" 2>&1 &
program_pid=$!
if window_id="$(titled_window "$title")"; then
  echo "ok   the Start-menu shortcut starts the program: the window \"$title\""
  passed=$((passed + 1))
  drawn() {
    xwd -id "$window_id" -silent >"$work/window.xwd" 2>/dev/null &&
      /usr/bin/python3 "$here/window_probe.py" "$work/window.xwd" >"$work/probe.txt" 2>&1
  }
  check "the installed program's window has its units drawn (window_probe.py)" wait_for 30 drawn
  sed 's/^/     /' "$work/probe.txt"
  if [ -n "$screenshot" ]; then
    /usr/bin/python3 "$here/window_probe.py" "$work/window.xwd" --png "$screenshot" >/dev/null 2>&1 ||
      true
  fi

  # While it runs: an install cannot replace it and says so; an uninstall removes nothing.
  # (The uninstaller runs in place, _?=, so its exit code is its own.)
  status=0
  "$wine" "$setup" /S || status=$?
  check "a silent install while the program runs stops with exit code 2 (got $status)" \
    test "$status" -eq 2
  status=0
  "$wine" "$install_dir/uninstall.exe" /S "_?=$install_dir_win" || status=$?
  check "a silent uninstall while the program runs stops with exit code 2 (got $status)" \
    test "$status" -eq 2
  query_key "$uninstall_key"
  check "... and removed nothing: program, shortcuts, uninstall entry" eval \
    '[ -f "$install_dir/quavik.exe" ] && [ -f "$install_dir/uninstall.exe" ] &&
     [ -f "$start_menu_link" ] && [ -f "$desktop_link" ] && value_is DisplayVersion "$version"'

  if end_with_escape "$window_id" "$program_pid"; then
    program_pid=""
    check "Esc ends the installed program with exit code 0 (got $program_status)" \
      test "$program_status" -eq 0
  else
    echo "FAIL the installed program did not end after Esc"
    failed=$((failed + 1))
  fi
else
  echo "FAIL the Start-menu shortcut did not bring up the window \"$title\""
  sed -n '1,40p' "$work/program.out" >&2
  failed=$((failed + 1))
fi

# --- its own service, and killed, it takes the service with it ------------------------------
# With no search host set, a search brings up the installed quavik-service.exe (its log names
# where; the program's standard error is the log, which a start through the shell does not
# keep). The service runs in a job object that ends it when the program's last handle to the
# job goes, however the program ends.
"$wine" "$install_dir/quavik.exe" >/dev/null 2>"$work/killed.err" &
program_pid=$!
if window_id="$(titled_window "$title")"; then
  check "the installed program searches on its own quavik-service.exe, which answers" \
    searches_on_bundled_service "$window_id" "$work/killed.err"
  kill -9 "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  check "killed with SIGKILL, the installed program takes its service with it" \
    wait_for 30 eval '! bundled_service_running'
else
  echo "FAIL the installed program, started again, did not bring up its window"
  sed -n '1,20p' "$work/killed.err" >&2
  failed=$((failed + 1))
fi

# --- uninstall, keeping the settings ---------------------------------------------------------
# As the system's list of installed programs does it (QuietUninstallString): the uninstaller
# hands over to its copy in %TEMP% and returns; snapshot waits for every Wine process.
"$wine" "$install_dir/uninstall.exe" /S
snapshot kept
check "uninstall: the uninstall entry is gone (reg query)" key_absent "$uninstall_key"
check "uninstall: the browser-emulation value is gone (reg query)" \
  key_absent "$emulation_key"
check "uninstall: the settings file is kept as it was" settings_kept
settings_files="$(cd "$WINEPREFIX" && realpath --relative-to=. "$(dirname "$settings")" "$settings")"
LC_ALL=C sort "$work/before.files" - <<<"$settings_files" >"$work/before-and-settings.files"
check "uninstall: every other file and folder is gone (the prefix as before, settings aside)" \
  same_files before-and-settings kept
check "uninstall: HKCU is as before the first install" same_registry before kept
check "uninstall: nothing of the program's in HKLM" no_quavik_in_hklm

# --- install again (to the default folder now), uninstall with /PURGE --------------------------
install_dir_win="$default_dir_win"
install_dir="$(unix_path "$install_dir_win")"
status=0
"$wine" "$setup" /S || status=$?
check "a fresh install to $default_dir_win (exit code $status), settings as they were" \
  eval 'test "$status" -eq 0 && [ -f "$install_dir/quavik.exe" ] && settings_kept'
"$wine" "$install_dir/uninstall.exe" /S /PURGE
snapshot purged
check "uninstall /PURGE: the settings file is gone too" test ! -e "$settings"
check "uninstall /PURGE: the prefix's files are as before the first install" \
  same_files before purged
check "uninstall /PURGE: HKCU is as before the first install" same_registry before purged

summary
