#!/usr/bin/env python3
"""Writes a generated partwise MusicXML score for the paired export timings.

gen-musicxml.py PARTS MEASURES OUT.xml

Every measure of 4/4 holds eight eighth notes beamed in fours: 8 notes a
measure a part. The upper half of the parts in treble clef, the lower in bass;
a slur over each group of four, an accent on the first beat, a tie over every
eighth bar line, a dynamic every 16 measures with a crescendo wedge between,
lyrics under the first part. A4 pages, D major.
"""
import sys

STEPS = "CDEFGAB"
SYLLABLES = ["Glo", "ri", "a", "in", "ex", "cel", "sis", "De", "o"]
DYNAMICS = ["pp", "p", "mp", "mf", "f", "ff", "mf", "p", "f"]


def pitch(diatonic):
    return STEPS[diatonic % 7], diatonic // 7


def note(out, diatonic, beam, slur, accent, tie, lyric):
    step, octave = pitch(diatonic)
    alter = "<alter>1</alter>" if step in "FC" else ""
    out.append("<note><pitch><step>%s</step>%s<octave>%d</octave></pitch>"
               "<duration>1</duration>" % (step, alter, octave))
    for t in tie:
        out.append('<tie type="%s"/>' % t)
    out.append("<voice>1</voice><type>eighth</type>")
    if beam:
        out.append('<beam number="1">%s</beam>' % beam)
    marks = []
    for t in tie:
        marks.append('<tied type="%s"/>' % t)
    if slur:
        marks.append('<slur type="%s" number="1"/>' % slur)
    if accent:
        marks.append("<articulations><accent/></articulations>")
    if marks:
        out.append("<notations>%s</notations>" % "".join(marks))
    if lyric:
        out.append('<lyric number="1"><syllabic>single</syllabic><text>%s</text></lyric>' % lyric)
    out.append("</note>\n")


def part(out, index, parts, measures):
    upper = index < (parts + 1) // 2
    base = 35 if upper else 21  # around C5 or D3
    syllable = 0
    tied = None
    out.append('<part id="P%d">\n' % (index + 1))
    for m in range(measures):
        out.append('<measure number="%d">' % (m + 1))
        if m == 0:
            out.append("<attributes><divisions>2</divisions><key><fifths>2</fifths></key>"
                       "<time><beats>4</beats><beat-type>4</beat-type></time>"
                       "<clef><sign>%s</sign><line>%d</line></clef></attributes>"
                       % (("G", 2) if upper else ("F", 4)))
        if m % 16 == 0:
            out.append('<direction placement="below"><direction-type><dynamics><%s/></dynamics>'
                       "</direction-type></direction>" % DYNAMICS[(m // 16) % 9])
        if m % 16 == 8:
            out.append('<direction placement="below"><direction-type><wedge type="crescendo"/>'
                       "</direction-type></direction>")
        if m % 16 == 12:
            out.append('<direction placement="below"><direction-type><wedge type="stop"/>'
                       "</direction-type></direction>")
        out.append("\n")
        for i in range(8):
            diatonic = base + (m * 3 + i) % 11
            tie = []
            if i == 0 and tied is not None:
                diatonic = tied
                tie.append("stop")
                tied = None
            if i == 7 and m % 8 == 7 and m + 1 < measures:
                tie.append("start")
                tied = diatonic
            beam = ["begin", "continue", "continue", "end"][i % 4]
            slur = "start" if i % 4 == 0 else "stop" if i % 4 == 3 else None
            lyric = None
            if index == 0 and i % 2 == 0:
                lyric = SYLLABLES[syllable % len(SYLLABLES)]
                syllable += 1
            note(out, diatonic, beam, slur, i == 0, tie, lyric)
        if m + 1 == measures:
            out.append('<barline location="right"><bar-style>light-heavy</bar-style></barline>')
        out.append("</measure>\n")
    out.append("</part>\n")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: gen-musicxml.py PARTS MEASURES OUT.xml")
    parts, measures, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           '<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN" '
           '"http://www.musicxml.org/dtds/partwise.dtd">\n',
           '<score-partwise version="3.1">\n',
           "<work><work-title>Generated %d x %d</work-title></work>\n" % (parts, measures),
           "<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>"
           "<page-layout><page-height>1697</page-height><page-width>1200</page-width>"
           '<page-margins type="both"><left-margin>57</left-margin><right-margin>57</right-margin>'
           "<top-margin>57</top-margin><bottom-margin>57</bottom-margin></page-margins>"
           "</page-layout></defaults>\n",
           "<part-list>\n"]
    for p in range(parts):
        out.append('<score-part id="P%d"><part-name>Part %d</part-name>'
                   '<score-instrument id="P%d-I1"><instrument-name>Piano</instrument-name></score-instrument>'
                   '</score-part>\n' % (p + 1, p + 1, p + 1))
    out.append("</part-list>\n")
    for p in range(parts):
        part(out, p, parts, measures)
    out.append("</score-partwise>\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
