#!/usr/bin/env bash
# The layering rules the compiler cannot see: system and toolkit headers sit in the default
# include paths, so any file could include them. Each may appear only in its own backend
# folder (and in the tests and tools of that backend).
#   scripts/check-layers.sh      prints every include out of place; exit 1 if there is one
set -euo pipefail
cd "$(dirname "$0")/.."

# header pattern (extended regex)                          the only folder it may appear in
rules=(
  '<(wx/|gtk/|gdk/|glib|gio/|webkit2?/|atk/)'             'src/backends/wx/'
  '<curl/'                                                 'src/backends/curl/'
  '<(png|zlib)\.h>'                                        'src/backends/png/'
  '<iconv\.h>'                                             'src/backends/posix/'
  '<(windows|winhttp|ole2|commctrl|shellapi|exdisp|mshtml|oleacc|wincodec|winver|shlobj)\.h>' 'src/backends/win32/'
)

status=0
for ((i = 0; i < ${#rules[@]}; i += 2)); do
  pattern=${rules[i]}
  home=${rules[i + 1]}
  while IFS= read -r hit; do
    [ -z "$hit" ] && continue
    echo "check-layers: ${hit} (only ${home} may include this)" >&2
    status=1
  done < <(grep -rEn "^#include ${pattern}" src --include='*.h' --include='*.cpp' | grep -v "^${home}" || true)
done
[ $status -eq 0 ] && echo "check-layers: every system and toolkit header is in its backend folder"
exit $status
