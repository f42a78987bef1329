#!/bin/sh
# Paired timings of the PDF export as a whole process: bench_PdfExport beside
# another program's command-line export ("$PEER -o OUT.pdf IN", mscore3 unless
# PEER says otherwise) on the same generated MusicXML files, three rounds each
# in alternating order on cores 2-7. Prints the medians of wall time and peak
# memory, and the peer's time over ours.
#   bench/vs-peer.sh [BUILD_DIR] [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
work=${2:-${TMPDIR:-/tmp}/cv-vs-peer}
peer=${PEER:-mscore3}
ours="$build/bench/bench_PdfExport"
[ -x "$ours" ] || { echo "no $ours: configure the release preset with -DCV_BUILD_BENCH=ON and build it" >&2; exit 1; }
command -v "$peer" >/dev/null || { echo "no $peer on the path" >&2; exit 1; }
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen

# One run: "seconds peak_kB" of the command, or "fail".
run() {
    start=$(date +%s%N)
    if /usr/bin/time -f "%M" -o "$work/time" taskset -c 2-7 "$@" >"$work/log" 2>&1; then
        end=$(date +%s%N)
        echo "$(awk "BEGIN { printf \"%.3f\", ($end - $start) / 1e9 }") $(cat "$work/time")"
    else
        echo fail
        sed 's/^/    /' "$work/log" | tail -5 >&2
    fi
}

median() { sort -n | sed -n 2p; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in "16 400" "2 50"; do
    set -- $size
    xml="$work/gen-$1x$2.xml"
    [ -f "$xml" ] || python3 "$here/gen-musicxml.py" "$1" "$2" "$xml"
    : >"$work/ours" && : >"$work/peer"
    for round in 1 2 3; do
        if [ $((round % 2)) -eq 1 ]; then
            run "$ours" "$xml" "$work/ours.pdf" >>"$work/ours"
            run "$peer" -o "$work/peer.pdf" "$xml" >>"$work/peer"
        else
            run "$peer" -o "$work/peer.pdf" "$xml" >>"$work/peer"
            run "$ours" "$xml" "$work/ours.pdf" >>"$work/ours"
        fi
    done
    if grep -q fail "$work/ours" "$work/peer"; then
        echo "$1 x $2: a run failed"
        continue
    fi
    ot=$(cut -d' ' -f1 "$work/ours" | median) om=$(cut -d' ' -f2 "$work/ours" | median)
    pt=$(cut -d' ' -f1 "$work/peer" | median) pm=$(cut -d' ' -f2 "$work/peer" | median)
    echo "$1 parts x $2 measures ($(du -k "$xml" | cut -f1) kB): ours $ot s, $((om / 1024)) MB;" \
        "$peer $pt s, $((pm / 1024)) MB; ratio $(awk "BEGIN { printf \"%.1f\", $pt / $ot }")x" \
        "(runs: ours $(cut -d' ' -f1 "$work/ours" | tr '\n' ' ')/ $peer $(cut -d' ' -f1 "$work/peer" | tr '\n' ' '))"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
