#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# the program runs from there, its desktop entry is valid and names it, and the
# score file type maps "*.sfd" to the entry's MIME type.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/lib/corvantide5/corvantide5"
test -x "$program"
test -f "$prefix/lib/corvantide5/corvantide5.ENU.lrf"
test -f "$prefix/lib/corvantide5/resources/fonts/BrevantSymbols.ttf"
test -f "$prefix/lib/corvantide5/resources/Drums.ini"
test -f "$prefix/lib/corvantide5/resources/Templates/Cross.drm"
# What a new installation brings: the libraries a new settings folder starts
# with, the example score, the device test's file and the splash picture.
for shipped in defaults/Terms.ini defaults/DrumMap.ini defaults/Chords.ini defaults/Guitars.ini \
               defaults/Templates/Default.int defaults/Templates/Default.trn defaults/Templates/Guitar6.gtr \
               DemoFiles/examples.sfd Templates/test.mid About.bmp; do
  test -f "$prefix/lib/corvantide5/resources/$shipped"
done
test -f "$prefix/lib/corvantide5/Corvantide5.ENU.xcf"
ls "$prefix/lib/corvantide5/Teacher/"* >/dev/null
# The installed program gives a new settings folder the shipped libraries and lists.
home="$prefix/home"
mkdir -p "$home"
HOME="$home" XDG_CONFIG_HOME="" QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>&1 &
started=$!
settings="$home/.config/Corvantide5"
defaults="$prefix/lib/corvantide5/resources/defaults"
copied() {
  (cd "$defaults" && find . -type f) | while read -r file; do
    cmp -s "$defaults/$file" "$settings/$file" || return 1
  done
}
for _ in $(seq 1 1200); do
  copied && break
  kill -0 "$started" 2>/dev/null || break
  sleep 0.1
done
kill "$started" 2>/dev/null || true
wait "$started" 2>/dev/null || true
copied || { echo "a new settings folder lacks the shipped libraries"; exit 1; }
desktop="$prefix/share/applications/corvantide5.desktop"
desktop-file-validate "$desktop"
grep -qx "Exec=$program %F" "$desktop"
grep -qx "MimeType=application/x-corvantide-score;" "$desktop"
xmllint --noout "$prefix/share/mime/packages/corvantide5.xml"
update-mime-database "$prefix/share/mime"
grep -qx "application/x-corvantide-score:\*\.sfd" "$prefix/share/mime/globs"
QT_QPA_PLATFORM=offscreen "$program" --version | grep -q "^Corvantide5 "
echo "install ok"
