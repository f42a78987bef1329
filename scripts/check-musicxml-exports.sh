#!/usr/bin/env bash
# Checks the MusicXML this program writes against the format's schema, as
# another notation program (mscore3, Debian package musescore3) reports it when
# it opens a document: every corpus document is read and written again by the
# round-trip test, then both the original and our export are opened in mscore3,
# and an export that gets more format errors than its original is reported.
# Not part of ./test.sh: it needs mscore3 and takes minutes.
#
# Usage: scripts/check-musicxml-exports.sh [BUILD_DIR] [CORPUS_DIR]
#   BUILD_DIR   a configured and built tree (default build/debug)
#   CORPUS_DIR  the shared corpus (default: the one beside the project)
# Exit status: 0 when no export has more errors than its original, 1 when one
# has, 2 when something needed is missing.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/debug}
corpus=${2:-}
if [ -z "$corpus" ]; then
  for c in "$root/../shared/corpus" "$root/../../shared/corpus"; do
    [ -d "$c" ] && corpus=$c && break
  done
fi
mscore=$(command -v mscore3 || command -v musescore3 || true)
if [ -z "$mscore" ]; then
  echo "mscore3 is missing: apt-get install musescore3" >&2
  exit 2
fi
if [ ! -x "$build/tests/test_score" ]; then
  echo "no test program in $build/tests: build the tests first" >&2
  exit 2
fi
if [ -z "$corpus" ] || [ ! -d "$corpus/musicxml" ]; then
  echo "no corpus with a musicxml folder found; give its folder as the second argument" >&2
  exit 2
fi

# Our exports: the round-trip test writes each corpus document once, read and
# written, as essentials-NAME into the test output folder.
out="$build/test-output/musicxml"
CV_REQUIRE_CORPUS=1 QT_QPA_PLATFORM=offscreen "$build/tests/test_score" \
  --gtest_filter='MusicXMLRoundTrip.CorpusNotesRestsSyllablesAndKeysReadBackAsRead' >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Format errors mscore3 logs while it opens a document.
errors() {
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" timeout 300 "$mscore" -o "$work/converted.mscx" "$1" 2>&1 |
    grep -c '^Error at line'
}

checked=0
worse=0
for original in "$corpus"/musicxml/*.xml "$corpus"/musicxml/*.musicxml; do
  [ -f "$original" ] || continue
  name=$(basename "$original")
  export="$out/essentials-$name"
  if [ ! -f "$export" ]; then
    echo "MISSING  $name: no export written"
    worse=$((worse + 1))
    continue
  fi
  a=$(errors "$original")
  b=$(errors "$export")
  checked=$((checked + 1))
  if [ "$b" -gt "$a" ]; then
    echo "WORSE    $name: $b format errors in the export, $a in the original"
    worse=$((worse + 1))
  fi
done
echo "$checked exports checked, $worse with more format errors than their originals"
[ "$worse" -eq 0 ]
