#!/usr/bin/env python3
"""Writes the drum styles that come with the program (".drm" files) and their
list "Drums.ini" one folder up. Run from anywhere; the output is committed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# file name, instrument name, hint, head character, stem adjustment, flags
STYLES = [
    ("Cross", "Cross", "Cross head", 102, 0, 0),
    ("CircledCross", "Circled cross", "Circled cross head", 217, 0, 0),
    ("Triangle", "Triangle", "Triangle head", 212, 0, 0),
    ("OpenTriangle", "Open triangle", "Open triangle head", 213, 0, 0),
    ("Diamond", "Diamond", "Diamond head", 214, 0, 0),
    ("OpenDiamond", "Open diamond", "Open diamond head", 215, 0, 0),
    ("Slash", "Slash", "Slash head", 216, 0, 0),
    ("LongCross", "Long cross", "Cross head of long notes", 101, 0, 0),
]


def string(text):
    data = text.encode("cp1252")
    return struct.pack("<H", len(data)) + data


def style_file(name, hint, head, stem, flags):
    block = struct.pack("<hhHBxIB3x", 0, stem, head, flags, 100, 0)
    assert len(block) == 16
    return (b"(" + string("Drum style") + struct.pack("<HH", 320, 4) + string(name) + string(hint)
            + struct.pack("<H", len(block)) + block + string("Brevant Symbols"))


def main():
    lines = ["[Drums]", "DrumMax=%d" % len(STYLES)]
    for k, (file, name, hint, head, stem, flags) in enumerate(STYLES):
        with open(os.path.join(HERE, file + ".drm"), "wb") as out:
            out.write(style_file(name, hint, head, stem, flags))
        lines.append("Drum%d=%s.drm" % (k, file))
    with open(os.path.join(HERE, "..", "Drums.ini"), "w", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
