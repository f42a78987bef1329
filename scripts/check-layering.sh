#!/usr/bin/env bash
# Fails when the engine or the portable platform layer includes a window-system,
# MIDI, synthesizer or HTTP header, when a folder of the engine or of the program
# includes from a folder that does not lie below it, when a folder of the program
# defines a function that a folder below it declares, or when the platform layer includes the
# engine, or when a file outside the kind catalogue declares item kind numbers.
# Usage: check-layering.sh [SOURCE_ROOT]
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$(cd "$here/.." && pwd)}
cd "$root" || exit 2
status=0

# The engine's folders from the bottom up. A folder includes only from itself
# and the folders of the levels below it; folders of one level stay apart.
# exchange reads and writes the model and its layout records: it sits beside
# render, under the editing commands and the player.
order='model < layout < render, exchange < edit, play < input'

sources() { find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) 2>/dev/null | sort; }

pattern='^\s*#\s*include\s*(<Q[A-Za-z/]+(\.h)?>|<q[a-z0-9_]*\.h>|[<"](qt[a-z0-9]*/[^">]*|alsa/[^">]*|sys/asoundlib\.h|fluidsynth[^">]*|curl/[^">]*|rtmidi/[^">]*|RtMidi[^">]*)[">])'
bad=$(sources src/score src/platform | grep -vE '^src/(score/ui|platform/qt|platform/web)/' | xargs -r grep -nHE "$pattern")
if [ -n "$bad" ]; then
  echo "Engine files include platform headers (allowed only in src/score/ui and src/platform/qt|web):"
  echo "$bad"
  status=1
fi

# folder_order ROOT INCLUDE_PREFIX ORDER FILES...: each file of ROOT/<folder>/
# includes from its own folder and the folders of the levels below it only; an
# include names a folder as INCLUDE_PREFIX<folder>/. A path that climbs with
# ../ would go round the order.
folder_order() {
  [ "$#" -gt 3 ] || return 0
  awk -v order="$3" -v prefix="$2" '
  BEGIN {
    levels = split(order, level, "<")
    for (i = 1; i <= levels; ++i) {
      n = split(level[i], names, ",")
      for (j = 1; j <= n; ++j) { gsub(/[ \t]/, "", names[j]); rank[names[j]] = i }
    }
  }
  FNR == 1 {
    split(FILENAME, part, "/")
    from = part[3]
    if (!(from in rank)) print FILENAME ": the folder " from " has no place in the order"
  }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    inc = $0
    sub(/^[^"]*"/, "", inc)
    sub(/".*$/, "", inc)
    if (inc ~ /(^|\/)\.\.\//) { print FILENAME ":" FNR ": " $0 "  (climbs out of its folder)"; next }
    if (substr(inc, 1, length(prefix)) != prefix || !(from in rank)) next
    rest = substr(inc, length(prefix) + 1)
    if (rest !~ /^[^\/]+\//) next
    split(rest, to, "/")
    if (prefix == "" && !(to[1] in rank)) next
    if (to[1] != from && (!(to[1] in rank) || rank[to[1]] >= rank[from])) print FILENAME ":" FNR ": " $0
  }' "${@:4}"
}

# The engine's files, checked against its order.
bad=$(folder_order src/score score/ "$order" $(sources src/score | grep -E '^src/score/[^/]+/' | grep -v '^src/score/ui/'))
if [ -n "$bad" ]; then
  echo "Engine folders include from folders that do not lie below them ($order):"
  echo "$bad"
  status=1
fi

# The program's folders from the bottom up: the main window (shell) makes the
# dialogs, palettes and help windows, which reach it only through the services.
app_order='services < libraries < palettes, help < dialogs < shell'
bad=$(folder_order src/app "" "$app_order" $(sources src/app | grep -E '^src/app/[^/]+/'))
if [ -n "$bad" ]; then
  echo "Program folders include from folders that do not lie below them ($app_order):"
  echo "$bad"
  status=1
fi
# Nor do they call upward without an include: a function a folder declares
# is defined in that folder or below it.
if [ -d src/app ]; then
  bad=$(python3 "$here/check-folder-calls.py" src/app "$app_order")
  if [ -n "$bad" ]; then
    echo "Program folders define what a folder below them declares, so that it calls upward ($app_order):"
    echo "$bad"
    status=1
  fi
fi

bad=$(sources src/platform | xargs -r grep -nHE '^\s*#\s*include\s*"(score|controls|app)/')
if [ -n "$bad" ]; then
  echo "The platform layer includes from the layers above it:"
  echo "$bad"
  status=1
fi

# Item kinds are named once, in the catalogue beside the items.
catalogue=src/score/model/ItemKinds.h
bad=$(sources src | grep -vxF "$catalogue" | xargs -r grep -nHE '\b(ik|mk)[A-Z][A-Za-z0-9]* *= *[0-9]+')
if [ -n "$bad" ]; then
  echo "Item kind numbers declared outside $catalogue:"
  echo "$bad"
  status=1
fi

[ "$status" -eq 0 ] && echo "layering ok"
exit "$status"
