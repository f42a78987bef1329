#!/usr/bin/env bash
# The include check must pass a tree whose every source and header includes
# what it uses, and fail, naming the file, when a source the build did not
# compile alone, or a header no source includes first, leans on an include
# that only a neighbour supplies.
set -u
check=$1
compiler=${2:-c++}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cd "$tmp" && git init -q . || exit 1
mkdir -p src/lib tests build
printf '#pragma once\nstruct TThing {\n    int Size = 0;\n};\n' > src/lib/Thing.h
printf '#pragma once\nstruct TOther {\n    int Count = 0;\n};\n' > src/lib/Other.h
# Included by no source first: compiled alone.
printf '#pragma once\n#include "lib/Thing.h"\ninline int SizeOf(const TThing& T) { return T.Size; }\n' > src/lib/Loose.h
printf '#include "lib/Thing.h"\n#include "lib/Loose.h"\nint Size(const TThing& T) { return SizeOf(T); }\n' > src/lib/Thing.cpp
printf '#include "lib/Thing.h"\n#include "lib/Other.h"\nint Count(const TOther& O, const TThing&) { return O.Count; }\n' > tests/UseTest.cpp
git add -A >/dev/null
# The build compiled Thing.cpp alone (its object is there); not the test.
touch build/Thing.o
cat > build/compile_commands.json <<JSON
[
 {"directory": "$tmp/build", "file": "$tmp/src/lib/Thing.cpp",
  "command": "$compiler -I$tmp/src -std=c++20 -o Thing.o -c $tmp/src/lib/Thing.cpp"},
 {"directory": "$tmp/build", "file": "$tmp/tests/UseTest.cpp",
  "command": "$compiler -I$tmp/src -std=c++20 -o UseTest.o -c $tmp/tests/UseTest.cpp"}
]
JSON
"$check" build >/dev/null || { echo "check failed on a clean tree:"; "$check" build; exit 1; }

# file | line to drop: each alone must make the check fail and name the file.
while IFS='|' read -r file line; do
  cp "$file" "$file.keep"
  grep -vF "$line" "$file.keep" > "$file"
  out=$("$check" build) && { echo "check missed: $file without $line"; exit 1; }
  grep -qF "FAIL $file" <<<"$out" || { echo "check did not name $file: $out"; exit 1; }
  mv "$file.keep" "$file"
done <<'LIST'
tests/UseTest.cpp|#include "lib/Other.h"
src/lib/Loose.h|#include "lib/Thing.h"
LIST
echo "include check ok"
