#!/bin/sh
# The first page of every corpus MusicXML file, painted by the window and
# printed to PDF (rasterized at 150 dpi), written to OUT_DIR; with REF_DIR,
# compared pixel by pixel with the pages written there before a change.
# Prints the files whose pixels differ and exits 1 when one does.
#   bench/first-pages.sh BUILD_DIR OUT_DIR [REF_DIR] [CORPUS_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1 out=$2 ref=${3:-}
corpus=${4:-$here/../../../shared/corpus}
[ -d "$corpus/musicxml" ] || corpus=/work/shared/corpus
[ -d "$corpus/musicxml" ] || { echo "no corpus with a musicxml folder" >&2; exit 2; }
prog="$build/bench/bench_FirstPages"
[ -x "$prog" ] || { echo "no $prog: configure with -DCV_BUILD_BENCH=ON and build it" >&2; exit 2; }
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$prog" "$out" "$corpus"/musicxml/*.xml "$corpus"/musicxml/*.musicxml "$corpus"/musicxml/*.mxl 2>"$out/errors" ||
    echo "some files did not open: $out/errors"
for pdf in "$out"/*.pdf; do
    pdftoppm -r 150 -png -singlefile "$pdf" "${pdf%.pdf}.print"
done
[ -n "$ref" ] || exit 0
differ=0 same=0
for png in "$ref"/*.png; do
    name=$(basename "$png")
    if [ ! -f "$out/$name" ]; then
        echo "missing: $name"
        differ=$((differ + 1))
    elif n=$(compare -metric AE "$png" "$out/$name" null: 2>&1) && [ "$n" = 0 ]; then
        same=$((same + 1))
    else
        echo "differs: $name ($n pixels)"
        differ=$((differ + 1))
    fi
done
echo "$same pictures the same, $differ differ"
[ "$differ" -eq 0 ]
