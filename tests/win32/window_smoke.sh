#!/usr/bin/env bash
# The Windows program under Wine on an X display, looked at from outside:
#   - `quavik.exe --version` prints its own version resource, in GBK, also when run from a folder
#     whose name code page 936 cannot write;
#   - `--help` prints the usage (exit 0), an unknown option the usage on standard error (exit 2);
#   - the window appears centred, with its title and its units drawn where they belong;
#   - the focus starts in the HTML view, Tab moves it to the start button, Space presses the
#     button (a message box for the empty boxes), Enter closes the box, the focus comes back,
#     Shift+Esc does nothing;
#   - a search with typed values keeps the window answering (the browser starts, with or without
#     an HTML engine), and the program asked for the newest engine mode before it started;
#   - with no settings the search starts the bundled quavik-service.exe, which answers it on
#     127.0.0.1 with its sample;
#   - Esc closes it and the program ends with exit code 0, its service with it.
# Usage: window_smoke.sh QUAVIK_EXE [SCREENSHOT.png]
# Needs DISPLAY (a 1920x1080 screen with a window manager), WINEPREFIX, and WINE, the Wine
# loader to use (default: wine). DPI (default 96) is the resolution the prefix is set to: every
# size and place expected is scaled as the program scales it (value * DPI / 96, rounded to the
# nearest integer, halves up), and each caption must show whole. Waits for conditions, never for fixed times; every process it
# starts is ended before it returns.
set -euo pipefail

exe="$1"
screenshot="${2:-}"
wine="${WINE:-wine}"
dpi="${DPI:-96}"
px() { echo $((($1 * dpi + 48) / 96)); }  # a length at 96 DPI, scaled
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/lib/program.sh"  # wait_for, titled_window, end_with_escape
title="Quavik靓号扫描软件KM1.0           Velmora论坛   全网首发"
banner="Quavik靓号选号KM1.0 1.0.0.0"
work="$(mktemp -d)"
program_pid=""

# The program, and the Wine processes it brought up in the prefix (this script is the prefix's
# only user while it runs).
cleanup() {
  local status=$?
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

failures=0
check() {  # check NAME CONDITION-COMMAND...
  local name="$1"
  shift
  if "$@"; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    failures=$((failures + 1))
  fi
}

# --- the version, read by the program from its own file ---------------------------------------
version_out="$work/version.txt"
timeout 120 "$wine" "$exe" --version >"$version_out" 2>"$work/version.err" || true
version_text="$(tr -d '\r' <"$version_out" | iconv -f GBK -t UTF-8 2>/dev/null || true)"
check "--version prints \"$banner\" in GBK (got \"$version_text\")" \
  test "$version_text" = "$banner"

# The same from a folder whose name code page 936 cannot write: the program finds its own file
# by its UTF-16 name.
unicode_dir="$work/Őő"
mkdir -p "$unicode_dir"
cp "$exe" "$unicode_dir/quavik.exe"
timeout 120 "$wine" "$unicode_dir/quavik.exe" --version >"$work/version-unicode.txt" \
  2>"$work/version-unicode.err" || true
version_text="$(tr -d '\r' <"$work/version-unicode.txt" | iconv -f GBK -t UTF-8 2>/dev/null || true)"
check "--version from a folder named \"Őő\" prints \"$banner\" (got \"$version_text\")" \
  test "$version_text" = "$banner"

# --- the usage ---------------------------------------------------------------------------------
help_status=0
timeout 120 "$wine" "$exe" --help >"$work/help.txt" 2>"$work/help.err" || help_status=$?
check "--help exits 0 (got $help_status)" test "$help_status" -eq 0
check "--help prints the usage on standard output" grep -q "^Usage: quavik" "$work/help.txt"
bad_status=0
timeout 120 "$wine" "$exe" --no-such-option >"$work/bad.txt" 2>"$work/bad.err" || bad_status=$?
check "an unknown option exits 2 (got $bad_status)" test "$bad_status" -eq 2
check "an unknown option is named, with the usage, on standard error" \
  grep -q "unknown option '--no-such-option'" "$work/bad.err"
check "an unknown option prints nothing on standard output" test ! -s "$work/bad.txt"

# --- the window -------------------------------------------------------------------------------
"$wine" "$exe" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!

if ! window_id="$(titled_window "$title")"; then
  echo "FAIL the window \"$title\" did not appear"
  sed -n '1,40p' "$work/program.err" >&2
  exit 1
fi
echo "ok   the window \"$title\" appeared"

# Its client area: where the system's frame leaves it; the outer size is 1061 x 710 scaled
# (1592 x 1065 at 144 DPI) and centred on the 1920 x 1080 screen (at (429, 185) at 96 DPI).
outer_width="$(px 1061)"
outer_height="$(px 710)"
origin_x=$(((1920 - outer_width) / 2))
origin_y=$(((1080 - outer_height) / 2))
geometry="$(xwininfo -id "$window_id")"
value() { sed -n "s/^ *$1: *//p" <<<"$geometry" | head -n 1; }
width="$(value Width)"
height="$(value Height)"
left="$(value 'Absolute upper-left X')"
top="$(value 'Absolute upper-left Y')"
check "client area fits the $outer_width x $outer_height outer size at $dpi DPI (${width} x ${height})" \
  test "$width" -le "$outer_width" -a "$height" -le "$outer_height" \
  -a "$width" -ge "$(px 1000)" -a "$height" -ge "$(px 640)"
check "window centred on the screen (client at ${left}, ${top})" \
  test "$left" -ge "$origin_x" -a "$left" -le $((origin_x + $(px 11))) \
  -a "$top" -ge "$origin_y" -a "$top" -le $((origin_y + $(px 45)))

# The units, drawn: wait until the window shows its picture label, then check the places.
shot="$work/window.xwd"
drawn() {
  xwd -id "$window_id" -silent >"$shot" 2>/dev/null &&
    python3 "$here/window_probe.py" "$shot" --dpi "$dpi" >"$work/probe.txt" 2>&1
}
wait_for 30 drawn || true
if [ -n "$screenshot" ]; then
  python3 "$here/window_probe.py" "$shot" --dpi "$dpi" --png "$screenshot" >/dev/null 2>&1 || true
  echo "screenshot: $screenshot (${width} x ${height})"
fi
cat "$work/probe.txt"
check "the units are drawn" grep -q . "$work/probe.txt"
if grep -q '^FAIL' "$work/probe.txt"; then
  failures=$((failures + 1))
fi

# --- keys and clicks --------------------------------------------------------------------------
# The focus starts in the HTML view; Tab takes it to 按钮1 "开始选号", and Space presses that
# button: with the boxes empty, the program says so in a message box "提示：".
box_title="提示："
box_id=""
find_box() {
  box_id="$(xdotool search --onlyvisible --name "^${box_title}\$" 2>/dev/null | head -n 1)"
  [ -n "$box_id" ]
}
box_gone() { ! find_box; }
xdotool windowactivate --sync "$window_id" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Tab space
check "Tab from the HTML view reaches 开始选号, Space presses it: a box \"$box_title\"" \
  wait_for 30 find_box
xdotool key --clearmodifiers Return
check "Enter closes the box" wait_for 30 box_gone

# Shift+Esc does nothing; the focus came back to 按钮1 with the window, so Space opens the box
# again (which also shows the window survived Shift+Esc).
xdotool windowactivate --sync "$window_id" >/dev/null 2>&1 || true
xdotool key --clearmodifiers shift+Escape space
check "Shift+Esc keeps the window; the focus is back on 开始选号" wait_for 30 find_box
xdotool key --clearmodifiers Return
wait_for 30 box_gone || true

# A search: the three boxes filled in by hand, then 开始选号. The HTML view starts its browser
# (here without an HTML engine: the view may stay blank), and the window must go on answering.
xdotool windowactivate --sync "$window_id" >/dev/null 2>&1 || true
windows_search "$left" "$top" "$dpi"
check "after a search, no box (the three values were accepted)" box_gone
# With no settings, the search is the bundled service's: quavik-service.exe beside the program,
# started by it, answering on this machine's loopback only.
service_host=""
service_named() { service_host="$(bundled_service_host "$work/program.err")"; }
if wait_for 60 service_named; then
  echo "ok   the program started its bundled service (http://$service_host)"
  service_answers() {
    curl -s --max-time 20 -o "$work/search.html" \
      "http://$service_host/num.php?shengfenid=10&shiquid=101&lh=AAAA" &&
      grep -qF '<title>内蒙古地区 呼和浩特 - AAAA 靓号</title>' "$work/search.html" &&
      grep -qF '样例数据' "$work/search.html"
  }
  check "the bundled service answers the search, saying its numbers are a sample" service_answers
  check "the bundled service listens on 127.0.0.1" test "${service_host%:*}" = 127.0.0.1
else
  echo "FAIL the program did not start its bundled service"
  sed -n '1,20p' "$work/program.err" >&2
  failures=$((failures + 1))
fi
# Before the browser control was created, the program asked for the newest engine mode.
emulation_key='HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION'
exe_name="$(basename "$exe")"
emulation_set() {
  "$wine" reg query "$emulation_key" /v "$exe_name" 2>/dev/null | tr -d '\r' |
    grep -Eiq "^ *$exe_name +REG_DWORD +0x2af9\$"
}
check "the browser emulation value $exe_name is 11001 (0x2af9)" wait_for 30 emulation_set
# (A window that stopped answering, or a box that came late, would keep Esc below from ending
# the program.)

# --- Esc closes the window; the program ends with 0 ------------------------------------------
if end_with_escape "$window_id" "$program_pid"; then
  program_pid=""
  check "Esc ends the program with exit code 0 (got $program_status)" test "$program_status" -eq 0
  check "... and its bundled service with it" wait_for 30 eval '! bundled_service_running'
else
  echo "FAIL the program did not end after Esc"
  failures=$((failures + 1))
fi

echo "smoke: $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
exit $((failures == 0 ? 0 : 1))
