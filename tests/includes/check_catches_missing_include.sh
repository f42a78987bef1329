#!/usr/bin/env bash
# The include check must pass a tree whose every source and header includes
# what it uses, and fail, naming the file, when a source the build did not
# compile alone, or a header no source includes first, leans on an include
# that only a neighbour supplies; a header whose source came after a
# precompiled header (the check build's tests) counts as not included first.
set -u
check=$1
compiler=${2:-c++}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cd "$tmp" && git init -q . || exit 1
mkdir -p src/lib tests build build2
printf '#pragma once\nstruct TThing {\n    int Size = 0;\n};\n' > src/lib/Thing.h
printf '#pragma once\nstruct TOther {\n    int Count = 0;\n};\n' > src/lib/Other.h
# Included by no source first: compiled alone.
printf '#pragma once\n#include "lib/Thing.h"\ninline int SizeOf(const TThing& T) { return T.Size; }\n' > src/lib/Loose.h
printf '#include "lib/Thing.h"\n#include "lib/Loose.h"\nint Size(const TThing& T) { return SizeOf(T); }\n' > src/lib/Thing.cpp
printf '#include "lib/Thing.h"\n#include "lib/Other.h"\nint Count(const TOther& O, const TThing&) { return O.Count; }\n' > tests/UseTest.cpp
# Compiled alone by the second build, after a forced-in header that happens
# to bring what the fixture lacks.
printf '#pragma once\n#include "lib/Thing.h"\ninline int Twice(const TThing& T) { return 2 * T.Size; }\n' > tests/Fixture.h
printf '#include "Fixture.h"\nint Use(const TThing& T) { return Twice(T); }\n' > tests/FixtureTest.cpp
printf '#include "lib/Thing.h"\n' > build2/pch.hxx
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
touch build2/FixtureTest.o
cat > build2/compile_commands.json <<JSON
[
 {"directory": "$tmp/build2", "file": "$tmp/tests/FixtureTest.cpp",
  "command": "$compiler -I$tmp/src -I$tmp/tests -std=c++20 -Winvalid-pch -include $tmp/build2/pch.hxx -o FixtureTest.o -c $tmp/tests/FixtureTest.cpp"}
]
JSON
"$check" build build2 >/dev/null || { echo "check failed on a clean tree:"; "$check" build build2; exit 1; }

# file | line to drop: each alone must make the check fail and name the file.
while IFS='|' read -r file line; do
  cp "$file" "$file.keep"
  grep -vF "$line" "$file.keep" > "$file"
  out=$("$check" build build2) && { echo "check missed: $file without $line"; exit 1; }
  grep -qF "FAIL $file" <<<"$out" || { echo "check did not name $file: $out"; exit 1; }
  mv "$file.keep" "$file"
done <<'LIST'
tests/UseTest.cpp|#include "lib/Other.h"
src/lib/Loose.h|#include "lib/Thing.h"
tests/Fixture.h|#include "lib/Thing.h"
LIST
echo "include check ok"
