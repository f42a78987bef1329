#!/usr/bin/python3
# Builds the two music symbol fonts, "Brevant Symbols" and "Brevant Jass Symbols",
# from the glyph table glyphs.json beside this script.
#
# Run it by hand whenever the table changes, from anywhere:
#     /usr/bin/python3 resources/fonts/make_fonts.py
# and commit the two .ttf files it writes here. Use Debian's interpreter: the
# outlines are built with fontforge's Python module and checked with fontTools.
# Debian packages: python3-fontforge python3-fonttools lilypond-fonts
# fontforge prints "Internal Error (overlap)" lines while it emboldens letters whose
# contours overlap (the dynamics' f); the outlines come out right all the same.
#
# The outlines come from the Emmentaler OpenType fonts of lilypond-fonts
# (SIL Open Font License 1.1, reserved font names "Emmentaler" and "Feta"), found
# in /usr/share/lilypond/*/fonts/otf/ or the folder given with --source. Our fonts
# are Modified Versions under the same licence (OFL.txt) and carry only our names.
#
# Character code c of the table is the character U+F000 + c in both fonts.
# The Jass style is made from a heavier optical size of the same outlines,
# emboldened and slanted; glyphs marked "sf" get the advance widths of the
# regular font so that layout measured in one font fits the other.

import argparse
import glob
import json
import math
import os
import sys

import fontforge
import psMat
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
PUA = 0xF000
LICENSE_URL = "https://openfontlicense.org"
COPYRIGHT = ("Copyright (c) 1996-2017 The LilyPond authors (the Emmentaler outlines, "
             "Reserved Font Names \"Emmentaler\" and \"Feta\"); "
             "Copyright (c) 2026 The Corvantide5 developers (selection, placement and Jass style).")
DESCRIPTION = ("Music symbols for Corvantide5, derived from the Emmentaler fonts of LilyPond. "
               "Licensed under the SIL Open Font License 1.1.")
LICENSE = ("This Font Software is licensed under the SIL Open Font License, Version 1.1. "
           "This license is available with a FAQ at: https://openfontlicense.org")


def find_source_dir(given):
    if given:
        return given
    found = sorted(glob.glob("/usr/share/lilypond/*/fonts/otf"))
    if not found:
        sys.exit("no Emmentaler fonts found: install lilypond-fonts or pass --source")
    return found[-1]


def circle(cx, cy, r):
    k = 0.5523 * r
    c = fontforge.contour()
    c.moveTo(cx + r, cy)
    c.cubicTo((cx + r, cy + k), (cx + k, cy + r), (cx, cy + r))
    c.cubicTo((cx - k, cy + r), (cx - r, cy + k), (cx - r, cy))
    c.cubicTo((cx - r, cy - k), (cx - k, cy - r), (cx, cy - r))
    c.cubicTo((cx + k, cy - r), (cx + r, cy - k), (cx + r, cy))
    c.closed = True
    return c


class Builder:
    def __init__(self, table, source_dir, style):
        self.table = table
        self.sp = table["space"]
        self.style = style
        self.src = fontforge.open(os.path.join(source_dir, style["source"]))
        self.brace = fontforge.open(os.path.join(source_dir, table["braceSource"]))
        self.scratch = fontforge.font()
        self.scratch.em = table["unitsPerEm"]

    def source_glyph(self, part, name):
        font = self.brace if part.get("font") == "brace" else self.src
        if name not in font:
            sys.exit("source glyph %r not found in %s" % (name, font.fontname))
        return font[name]

    def stroked(self, contour, width):
        g = self.scratch.createChar(-1, "scratch")
        g.clear()
        layer = fontforge.layer()
        layer += contour
        g.foreground = layer
        g.stroke("circular", width, "round", "round")
        return g.foreground.dup()

    def part_pieces(self, part):
        """The part's outlines as pieces that do not overlap themselves."""
        sp = self.sp
        pieces = []
        own = True  # our own contours need orienting; the source's are oriented
        if "glyph" in part:
            pieces.append(self.source_glyph(part, part["glyph"]).foreground.dup())
            own = False
        elif "text" in part:
            x = 0
            for name in part["text"]:
                g = self.source_glyph(part, name)
                piece = g.foreground.dup()
                piece.transform(psMat.translate(x, 0))
                pieces.append(piece)
                x += g.width
            own = False
        elif "stack" in part:
            y = 0
            for name in part["stack"]:
                g = self.source_glyph(part, name)
                x0, y0, x1, y1 = g.boundingBox()
                piece = g.foreground.dup()
                piece.transform(psMat.translate(-(x0 + x1) / 2, y - y0))
                pieces.append(piece)
                y += (y1 - y0) + part.get("gap", 0) * sp
            own = False
        elif "rect" in part:
            x0, y0, x1, y1 = (v * sp for v in part["rect"])
            c = fontforge.contour()
            c.moveTo(x0, y0)
            c.lineTo(x0, y1)
            c.lineTo(x1, y1)
            c.lineTo(x1, y0)
            c.closed = True
            layer = fontforge.layer()
            layer += c
            pieces.append(layer)
        elif "stroke" in part:
            pts = [(x * sp, y * sp) for x, y in part["stroke"]]
            c = fontforge.contour()
            c.moveTo(*pts[0])
            if part.get("curve"):
                if len(pts) != 4:
                    sys.exit("a curved stroke takes 4 points: %r" % part)
                c.cubicTo(pts[1], pts[2], pts[3])
            else:
                for p in pts[1:]:
                    c.lineTo(*p)
            pieces.append(self.stroked(c, part["width"] * sp))
        elif "ring" in part:
            cx, cy, r = (v * sp for v in part["ring"])
            pieces.append(self.stroked(circle(cx, cy, r), part["width"] * sp))
        else:
            sys.exit("unknown part %r" % part)
        s = part.get("scale", 1.0)
        m = psMat.compose(psMat.scale(s * part.get("xscale", 1.0), s), psMat.translate(part.get("dx", 0) * sp, part.get("dy", 0) * sp))
        for piece in pieces:
            piece.transform(m)
        return [(piece, own) for piece in pieces]

    def oriented(self, layer, own, weight):
        """Orients the contours of one piece and emboldens it by a stroke of the
        given width around its outline. Pieces may overlap each other: the fonts
        are filled by the nonzero rule, so no overlap removal is needed."""
        g = self.scratch.createChar(-1, "scratch")
        g.clear()
        g.foreground = layer
        if own:
            g.correctDirection()
        result = g.foreground.dup()
        if weight > 0:
            g.stroke("circular", weight, "round", "round")
            result += g.foreground.dup()
        return result

    def build(self, glyph, entry):
        weight = self.style["embolden"] * self.sp
        layer = fontforge.layer()
        for part in entry["parts"]:
            for piece, own in self.part_pieces(part):
                layer += self.oriented(piece, own, weight)
        glyph.foreground = layer
        if self.style["slant"] and entry.get("slant", True):
            glyph.transform(psMat.skew(math.radians(self.style["slant"])))


def settle(glyph):
    """Rounds the outline and returns its control box, which is what the glyf
    table and the rasterisers report as the ink's extent."""
    glyph.addExtrema("all")
    glyph.round()
    xs = [p.x for c in glyph.foreground for p in c]
    ys = [p.y for c in glyph.foreground for p in c]
    if not xs:
        return (0, 0, 0, 0)
    return (min(xs), min(ys), max(xs), max(ys))


def place(glyph, entry, table, sf_width):
    """Puts the glyph at its anchor and sets its advance width."""
    sp = table["space"]
    x0, y0, x1, y1 = settle(glyph)
    if entry.get("height") == "halfCell":
        s = (table["ascent"] + table["descent"]) / 2 / (y1 - y0)
        glyph.transform(psMat.scale(s))
        x0, y0, x1, y1 = settle(glyph)
    if "width" in entry:
        s = entry["width"] * sp / (x1 - x0)
        glyph.transform(psMat.scale(s))
        x0, y0, x1, y1 = settle(glyph)
    dy = entry.get("dy", 0) * sp
    if entry["y"] == "center":
        dy -= (y0 + y1) / 2
    elif entry["y"] != "source":
        sys.exit("code %d: unknown y rule %r" % (entry["code"], entry["y"]))
    glyph.transform(psMat.translate(-x0, dy))
    x0, y0, x1, y1 = settle(glyph)
    if x0 != 0:  # rounding moved the ink; an integer shift is exact
        glyph.transform(psMat.translate(-x0, 0))
        x0, y0, x1, y1 = settle(glyph)
    ink = x1 - x0
    if sf_width is not None and entry["x"] == "exact":
        # A notehead keeps no side bearings: its ink is fitted to the width
        # (again, while rounding leaves it a unit off).
        for _ in range(5):
            glyph.transform(psMat.scale(sf_width / ink, 1))
            x0, y0, x1, y1 = settle(glyph)
            glyph.transform(psMat.translate(-x0, 0))
            x0, y0, x1, y1 = settle(glyph)
            ink = x1 - x0
            if ink == sf_width:
                break
        glyph.width = sf_width
        return
    if sf_width is not None:
        if ink > sf_width:
            glyph.transform(psMat.scale(sf_width / ink, 1))
            x0, y0, x1, y1 = settle(glyph)
            ink = x1 - x0
        glyph.transform(psMat.translate((sf_width - ink) / 2 - x0, 0))
        settle(glyph)
        glyph.width = sf_width
        return
    if entry["x"] in ("ink", "exact"):
        glyph.width = int(round(ink))
    elif entry["x"] == "center":
        pad = int(round(entry.get("pad", 0) * sp))
        glyph.transform(psMat.translate(pad, 0))
        settle(glyph)
        glyph.width = int(round(ink)) + 2 * pad
    else:
        sys.exit("code %d: unknown x rule %r" % (entry["code"], entry["x"]))


def resolved(table):
    for entry in table["glyphs"]:
        merged = dict(table["classes"][entry["class"]])
        merged.update(entry)
        merged.setdefault("dy", 0)
        yield merged


def make_font(table, source_dir, style, regular_widths):
    builder = Builder(table, source_dir, style)
    font = fontforge.font()
    font.em = table["unitsPerEm"]
    font.encoding = "UnicodeFull"
    entries = list(resolved(table))
    glyphs = {}
    for entry in entries:
        code = entry["code"]
        if not 0 < code < 256:
            sys.exit("code %d out of range" % code)
        g = font.createChar(PUA + code, "uni%04X" % (PUA + code))
        builder.build(g, entry)
        glyphs[code] = g
    font.is_quadratic = True
    widths = {}
    for entry in entries:
        code = entry["code"]
        sf = regular_widths[code] if regular_widths is not None and entry.get("sf") else None
        place(glyphs[code], entry, table, sf)
        widths[code] = glyphs[code].width

    font.familyname = style["family"]
    font.fullname = style["family"]
    font.fontname = style["postscript"]
    font.weight = "Regular"
    font.version = "1.000"
    font.copyright = COPYRIGHT
    if style["slant"]:
        font.italicangle = -style["slant"]
    for name, value in (("Family", style["family"]), ("SubFamily", "Regular"),
                        ("Fullname", style["family"]), ("Copyright", COPYRIGHT),
                        ("Descriptor", DESCRIPTION), ("License", LICENSE),
                        ("License URL", LICENSE_URL)):
        font.appendSFNTName("English (US)", name, value)
    asc, desc = table["ascent"], table["descent"]
    font.os2_winascent_add = font.os2_windescent_add = False
    font.os2_typoascent_add = font.os2_typodescent_add = False
    font.hhea_ascent_add = font.hhea_descent_add = False
    font.os2_winascent, font.os2_windescent = asc, desc
    font.os2_typoascent, font.os2_typodescent, font.os2_typolinegap = asc, -desc, 0
    font.hhea_ascent, font.hhea_descent, font.hhea_linegap = asc, -desc, 0
    font.os2_use_typo_metrics = True
    font.os2_fstype = 0
    path = os.path.join(HERE, style["file"])
    font.generate(path, flags=("opentype", "omit-instructions"))
    font.close()
    finish(path, table, style)
    return widths


def finish(path, table, style):
    """Pins the vertical metrics and names with fontTools and checks the table's rules."""
    asc, desc = table["ascent"], table["descent"]
    tt = TTFont(path, recalcTimestamp=False)
    hhea, os2, head = tt["hhea"], tt["OS/2"], tt["head"]
    hhea.ascent, hhea.descent, hhea.lineGap = asc, -desc, 0
    os2.usWinAscent, os2.usWinDescent = asc, desc
    os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = asc, -desc, 0
    os2.fsSelection |= 1 << 7  # USE_TYPO_METRICS
    # Fixed stamps, so that a rebuild from the same table gives the same file.
    head.created = head.modified = 0xE6000000
    if "FFTM" in tt:
        del tt["FFTM"]
    for rec in tt["name"].names:
        if rec.nameID == 3:
            rec.string = "%s 1.000" % style["family"]
    cmap = tt.getBestCmap()
    glyf, hmtx = tt["glyf"], tt["hmtx"]
    for entry in resolved(table):
        char = PUA + entry["code"]
        if char not in cmap:
            sys.exit("%s: code %d missing" % (style["family"], entry["code"]))
        name = cmap[char]
        g = glyf[name]
        g.recalcBounds(glyf)
        advance, lsb = hmtx[name]
        if entry["x"] == "exact" and (g.xMin != 0 or g.xMax != advance):
            sys.exit("%s: code %d has side bearings" % (style["family"], entry["code"]))
        if g.yMax > asc or g.yMin < -desc:
            print("warning: %s code %d (%d..%d) leaves the cell"
                  % (style["family"], entry["code"], g.yMin, g.yMax), file=sys.stderr)
    tt.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", help="folder of the Emmentaler .otf files")
    args = parser.parse_args()
    source_dir = find_source_dir(args.source)
    with open(os.path.join(HERE, "glyphs.json"), encoding="utf-8") as f:
        table = json.load(f)
    codes = [e["code"] for e in table["glyphs"]]
    if len(codes) != len(set(codes)):
        sys.exit("duplicate codes in glyphs.json")
    regular, jass = table["styles"]
    widths = make_font(table, source_dir, regular, None)
    make_font(table, source_dir, jass, widths)


if __name__ == "__main__":
    main()
