#!/usr/bin/python3
# Draws the pictures of the controls: the notebook's spiral (spiral/) and the
# pictures of the five form skins (skins/<Skin>/<Role>.png).
#
# Run it by hand whenever a drawing changes, from anywhere:
#     /usr/bin/python3 resources/controls/make_pictures.py
# and commit the PNG files it writes here. Only the standard library is used.
#
# Pictures that are drawn transparent leave out the colour of their lower-left
# pixel; those keep KEY there and in their background.

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = (255, 0, 255)


class Picture:
    def __init__(self, width, height, fill=KEY):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def get(self, x, y):
        return self.pixels[y][x]

    def rect(self, x1, y1, x2, y2, colour):
        for y in range(y1, y2):
            for x in range(x1, x2):
                self.set(x, y, colour)

    def hline(self, x1, x2, y, colour):
        for x in range(x1, x2):
            self.set(x, y, colour)

    def vline(self, x, y1, y2, colour):
        for y in range(y1, y2):
            self.set(x, y, colour)

    def line(self, x1, y1, x2, y2, colour):
        steps = max(abs(x2 - x1), abs(y2 - y1), 1)
        for i in range(steps + 1):
            self.set(round(x1 + (x2 - x1) * i / steps), round(y1 + (y2 - y1) * i / steps), colour)

    def oval(self, cx, cy, rx, ry, fill, edge):
        for y in range(self.height):
            for x in range(self.width):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if d <= 1.0:
                    self.set(x, y, fill if d < 0.55 else edge)

    def arc(self, cx, cy, rx, ry, start, end, colours):
        # colours from the outside in: a wire drawn as concentric strokes
        for ring, colour in enumerate(colours):
            r1, r2 = rx - ring, ry - ring
            if r1 <= 0 or r2 <= 0:
                continue
            for i in range(720):
                a = math.radians(start + (end - start) * i / 719)
                self.set(round(cx + r1 * math.cos(a)), round(cy + r2 * math.sin(a)), colour)

    def flipped(self, horizontal=True):
        p = Picture(self.width, self.height)
        for y in range(self.height):
            for x in range(self.width):
                sx, sy = (self.width - 1 - x, y) if horizontal else (x, self.height - 1 - y)
                p.pixels[y][x] = self.pixels[sy][sx]
        return p

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


# The spiral: a steel wire with a light edge, holes punched in the paper.
WIRE = [(64, 64, 72), (112, 112, 124), (176, 178, 190)]
HOLE_FILL, HOLE_EDGE = (40, 40, 48), (120, 120, 128)


def coil(width, height, cx, cy, rx, ry, start, end):
    p = Picture(width, height)
    p.arc(cx, cy, rx, ry, start, end, WIRE)
    return p


def hole(width, height, cx, cy, rx, ry, wire_from, wire_to):
    p = Picture(width, height)
    (x1, y1), (x2, y2) = wire_from, wire_to
    for i, colour in enumerate(WIRE[:2]):
        if y1 == y2:
            p.line(x1, y1 + i, x2, y2 + i, colour)
        else:
            p.line(x1 + i, y1, x2 + i, y2, colour)
    p.oval(cx, cy, rx, ry, HOLE_FILL, HOLE_EDGE)
    return p


def keyed(p):
    # drawn transparent: the lower-left pixel names the colour left out
    p.set(0, p.height - 1, KEY)
    return p


def spiral():
    out = os.path.join(HERE, "spiral")
    # Coils on the binding side of the line, holes on the page side.
    keyed(coil(17, 10, 16, 4.5, 14, 4, 90, 270)).save(os.path.join(out, "LEFT.png"))
    keyed(coil(14, 11, 0, 5, 12, 4.5, -90, 90)).save(os.path.join(out, "RIGHT.png"))
    keyed(coil(10, 18, 4.5, 17, 4, 15, 180, 360)).save(os.path.join(out, "TOP.png"))
    keyed(coil(10, 14, 5, 0, 4, 12, 0, 180)).save(os.path.join(out, "BOTTOM.png"))
    keyed(hole(17, 7, 10, 3, 3.2, 2.6, (10, 2), (16, 2))).save(os.path.join(out, "LEFTHOLE.png"))
    keyed(hole(17, 7, 6, 3, 3.2, 2.6, (0, 2), (6, 2))).save(os.path.join(out, "RIGHTHOLE.png"))
    keyed(hole(7, 18, 3, 10, 2.6, 3.2, (2, 10), (2, 17))).save(os.path.join(out, "TOPHOLE.png"))
    keyed(hole(7, 17, 3, 6, 2.6, 3.2, (2, 0), (2, 6))).save(os.path.join(out, "BOTTOMHOLE.png"))


if __name__ == "__main__":
    spiral()
