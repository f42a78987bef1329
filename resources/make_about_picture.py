#!/usr/bin/python3
# Draws "About.bmp", the picture of the splash window and the About box:
# 577 x 484 pixels. The windows cut it to a rounded rectangle below y = 79
# with a small figure standing on its top edge (x 431..502), and the About box
# writes its labels over the left part from y = 100 down, so the music stands
# on the right and the lower part stays light.
#
# Run it by hand when the drawing changes, from anywhere:
#     /usr/bin/python3 resources/make_about_picture.py
# and commit the BMP it writes here. Only the standard library is used.

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 577, 484
TOP = 79

# A 5 x 7 letter face of our own for the name.
LETTERS = {
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    " ": ["00000"] * 7,
}


class Picture:
    def __init__(self):
        self.pixels = [[(255, 255, 255)] * W for _ in range(H)]

    def blend(self, x, y, colour, alpha):
        if 0 <= x < W and 0 <= y < H and alpha > 0:
            old = self.pixels[y][x]
            a = min(alpha, 1.0)
            self.pixels[y][x] = tuple(int(round(o + (c - o) * a)) for o, c in zip(old, colour))

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                self.pixels[y][x] = colour

    def ellipse(self, cx, cy, rx, ry, angle, colour, hole=0.0):
        # A filled, tilted ellipse, smoothed at its edge; hole > 0 leaves an
        # inner ellipse of that relative size open (a half note).
        c, s = math.cos(angle), math.sin(angle)
        for y in range(int(cy - rx - 2), int(cy + rx + 3)):
            for x in range(int(cx - rx - 2), int(cx + rx + 3)):
                best = 0.0
                for sy in (0.25, 0.75):
                    for sx in (0.25, 0.75):
                        dx, dy = x + sx - cx, y + sy - cy
                        u, v = dx * c + dy * s, -dx * s + dy * c
                        d = (u / rx) ** 2 + (v / ry) ** 2
                        inside = d <= 1.0
                        if hole and (u / (rx * hole)) ** 2 + (v / (ry * hole * 0.55)) ** 2 <= 1.0:
                            inside = False
                        best += 0.25 if inside else 0.0
                self.blend(x, y, colour, best)

    def line(self, x0, y0, x1, y1, width, colour):
        length = math.hypot(x1 - x0, y1 - y0)
        for y in range(int(min(y0, y1) - width - 1), int(max(y0, y1) + width + 2)):
            for x in range(int(min(x0, x1) - width - 1), int(max(x0, x1) + width + 2)):
                t = max(0.0, min(1.0, ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (length * length)))
                d = math.hypot(x - (x0 + t * (x1 - x0)), y - (y0 + t * (y1 - y0)))
                self.blend(x, y, colour, width / 2 + 0.5 - d)

    def text(self, x, y, words, scale, colour):
        for ch in words:
            rows = LETTERS[ch]
            for r, row in enumerate(rows):
                for k, bit in enumerate(row):
                    if bit == "1":
                        self.rect(x + k * scale, y + r * scale, x + (k + 1) * scale, y + (r + 1) * scale, colour)
            x += 6 * scale

    def save(self, path):
        row = (W * 3 + 3) // 4 * 4
        data = bytearray()
        for y in range(H - 1, -1, -1):
            line = bytearray()
            for (r, g, b) in self.pixels[y]:
                line += bytes((b, g, r))
            data += line + bytes(row - len(line))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as out:
            out.write(header + info + data)


def main():
    p = Picture()
    navy, ink, paper = (24, 40, 92), (20, 20, 28), (250, 247, 238)
    # The band above the window's edge is cut away but for the figure: dark.
    p.rect(0, 0, W, TOP, navy)
    # The page: warm paper, a navy band at the top, a thin rule at the foot.
    for y in range(TOP, H):
        shade = 1.0 - 0.05 * (y - TOP) / (H - TOP)
        for x in range(W):
            p.pixels[y][x] = tuple(int(c * shade) for c in paper)
    p.rect(0, TOP, W, TOP + 6, navy)
    p.rect(24, H - 18, W - 24, H - 16, navy)
    # The name.
    p.text(200, 108, "CORVANTIDE 5", 4, navy)
    # A staff with a short phrase: quarter, two beamed eighths, a half note.
    left, right, top, gap = 200, 552, 170, 12
    for k in range(5):
        p.line(left, top + k * gap, right, top + k * gap, 1.2, ink)
    p.line(left, top, left, top + 4 * gap, 1.6, ink)
    p.line(right, top, right, top + 4 * gap, 1.6, ink)
    heads = [(250, 4.0), (300, 3.0), (345, 2.0), (390, 2.5), (435, 1.0), (500, 1.5)]
    for i, (x, step) in enumerate(heads):
        y = top + step * gap
        half = i == len(heads) - 1
        p.ellipse(x, y, 8.0, 5.6, -0.35, ink, 0.62 if half else 0.0)
        up = step >= 2.0
        if up:
            p.line(x + 7, y - 2, x + 7, y - 40, 1.5, ink)
        else:
            p.line(x - 7, y + 2, x - 7, y + 40, 1.5, ink)
    # The beam of the two eighths at 300 and 345 (stems up).
    for dy in range(5):
        p.line(307, top + 3.0 * gap - 40 + dy, 352, top + 2.0 * gap - 40 + dy, 1.0, ink)
    # A slur over the last two notes.
    for t in range(0, 101):
        u = t / 100
        x = 428 + (508 - 428) * u
        y = top - 8 - 12 * math.sin(math.pi * u)
        p.line(x, y, x + 1.1, y, 2.2 - 1.4 * abs(u - 0.5), ink)
    # The second staff line of the page: a lighter echo of the first.
    grey = (150, 150, 160)
    for k in range(5):
        p.line(200, 250 + k * 8, 552, 250 + k * 8, 1.0, grey)
    for i, x in enumerate(range(240, 540, 38)):
        p.ellipse(x, 250 + ((i * 3) % 5) * 4 + 8, 5.2, 3.6, -0.35, grey)
    p.save(os.path.join(HERE, "About.bmp"))


if __name__ == "__main__":
    main()
