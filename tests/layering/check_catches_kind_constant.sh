#!/usr/bin/env bash
# The layering check must pass kind numbers declared in the catalogue and fail,
# naming the file, on kind numbers declared anywhere else.
set -u
check=$1
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src/score/model" "$tmp/src/score/edit" "$tmp/src/app"
printf 'enum TCvItemKind : uint8_t { ikClef = 2, ikNote = 20 };\n' > "$tmp/src/score/model/ItemKinds.h"
printf 'if (Kind == ikClef) return 2;\n' > "$tmp/src/score/edit/Ok.cpp"
"$check" "$tmp" >/dev/null || { echo "check failed on a clean tree:"; "$check" "$tmp"; exit 1; }

while IFS='|' read -r file text; do
  printf '%s\n' "$text" > "$tmp/$file"
  out=$("$check" "$tmp") && { echo "check missed: $file: $text"; exit 1; }
  grep -qF "$file" <<<"$out" || { echo "check did not name $file: $out"; exit 1; }
  rm "$tmp/$file"
done <<'EOF2'
src/score/edit/Bad.cpp|enum : uint8_t { ikDot = 45 };
src/score/edit/Bad.h|constexpr uint8_t ikTie=30;
src/app/Bad.cpp|    mkTremolo = 143,
src/score/model/Bad.cpp|constexpr uint8_t ikChord = 31, ikLyric = 33;
EOF2
echo "kind catalogue check ok"
