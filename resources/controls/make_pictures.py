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


# Form skins: caption band pictures, border pictures and caption button strips
# (frames normal, hot, pressed, inactive window) for the five skins.
def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


SKINS = {
    # name: caption height, border width, bottom height, button size, right picture width,
    #       active caption top/bottom, inactive caption top/bottom, frame colour active/inactive
    "Normal": (24, 4, 4, 19, 30, ((72, 104, 184), (128, 156, 216)), ((150, 158, 178), (196, 202, 216)),
               ((52, 80, 150), (132, 140, 160))),
    "Main": (29, 4, 4, 19, 70, ((60, 92, 176), (120, 150, 214)), ((148, 156, 176), (194, 200, 214)),
             ((44, 72, 140), (128, 136, 156))),
    "Small": (17, 3, 3, 14, 20, ((96, 120, 180), (150, 170, 214)), ((160, 166, 182), (204, 208, 218)),
              ((80, 100, 156), (140, 146, 162))),
    "Tools": (17, 3, 3, 14, 34, ((70, 70, 78), (120, 120, 132)), ((150, 150, 156), (190, 190, 196)),
              ((60, 60, 66), (140, 140, 146))),
    "Middle": (24, 3, 3, 19, 24, ((84, 112, 176), (140, 164, 214)), ((156, 162, 180), (200, 204, 216)),
               ((64, 90, 150), (136, 142, 160))),
}


def band(width, height, top, bottom, shade=0.0):
    p = Picture(width, height)
    for y in range(height):
        colour = mix(top, bottom, y / max(1, height - 1))
        colour = mix(colour, (255, 255, 255), shade)
        p.hline(0, width, y, colour)
    p.hline(0, width, 0, mix(top, (255, 255, 255), 0.35))
    return p


def caption_pictures(out, height, right_width, colours, prefix, with_min_right):
    top, bottom = colours
    left = band(8, height, top, bottom)
    left.vline(0, 0, height, mix(top, (0, 0, 0), 0.3))
    left.save(os.path.join(out, prefix + "LeftPicture.png"))
    band(8, height, top, bottom).save(os.path.join(out, prefix + "CenterPicture.png"))
    right = band(right_width, height, top, bottom)
    right.vline(right_width - 1, 0, height, mix(top, (0, 0, 0), 0.3))
    right.save(os.path.join(out, prefix + "RightPicture.png"))
    if with_min_right:
        band(right_width, height, top, bottom, 0.08).save(os.path.join(out, prefix + "MinRightPicture.png"))


def border_pictures(out, width, bottom_height, frame, prefix, parts):
    dark, light = mix(frame, (0, 0, 0), 0.25), mix(frame, (255, 255, 255), 0.45)

    def side(w, h, outer_left):
        p = Picture(w, h, frame)
        p.vline(0 if outer_left else w - 1, 0, h, dark)
        p.vline(w - 1 if outer_left else 0, 0, h, light)
        return p

    def bottom(w, h):
        p = Picture(w, h, frame)
        p.hline(0, w, h - 1, dark)
        p.hline(0, w, 0, light)
        return p

    def corner(w, h, left):
        p = Picture(w, h, frame)
        p.hline(0, w, h - 1, dark)
        p.vline(0 if left else w - 1, 0, h, dark)
        return p

    def top_corner(left):
        p = side(width, 6, left)
        p.hline(0, width, 0, light)
        return p

    pictures = {
        "Left": lambda: side(width, 8, True),
        "Right": lambda: side(width, 8, False),
        "Bottom": lambda: bottom(8, bottom_height),
        "LeftBottom": lambda: corner(width, bottom_height, True),
        "RightBottom": lambda: corner(width, bottom_height, False),
        "LeftTop": lambda: top_corner(True),
        "RightTop": lambda: top_corner(False),
    }
    for part in parts:
        pictures[part]().save(os.path.join(out, prefix + part + "Picture.png"))


def glyph(p, kind, x0, size, colour):
    s = size
    m = max(3, s // 4)
    if kind == "Close":
        for i in range(m, s - m):
            for d in (0, 1):
                p.set(x0 + i + d - 1, i, colour)
                p.set(x0 + s - 1 - i + d - 1, i, colour)
    elif kind == "Minimize":
        p.rect(x0 + m, s - m - 2, x0 + s - m, s - m, colour)
    elif kind == "Maximize":
        p.rect(x0 + m, m, x0 + s - m, m + 2, colour)
        p.vline(x0 + m, m, s - m, colour)
        p.vline(x0 + s - m - 1, m, s - m, colour)
        p.hline(x0 + m, x0 + s - m, s - m - 1, colour)
    elif kind == "Restore":
        a, b = m + 2, s - m
        p.hline(x0 + a, x0 + b, m, colour)
        p.hline(x0 + a, x0 + b, m + 1, colour)
        p.vline(x0 + b - 1, m, b - 2, colour)
        p.rect(x0 + m, a, x0 + b - 2, a + 2, colour)
        p.vline(x0 + m, a, b, colour)
        p.vline(x0 + b - 3, a, b, colour)
        p.hline(x0 + m, x0 + b - 2, b - 1, colour)
    else:  # custom: a small arrow pointing down (dock)
        for i in range(s // 2 - m + 1):
            p.hline(x0 + m + i, x0 + s - m - i, s // 2 - 1 + i, colour)


def button_strip(out, kind, size, caption_top, caption_height, colours, inactive_colours):
    # Four frames side by side; the face follows the caption band behind it so
    # that the button looks right whether it is drawn transparent or not.
    p = Picture(size * 4, size)
    for frame in range(4):
        top, bottom = inactive_colours if frame == 3 else colours
        x0 = frame * size
        for y in range(size):
            back = mix(top, bottom, (caption_top + y) / max(1, caption_height - 1))
            p.hline(x0, x0 + size, y, back)
        face = {0: None, 1: (236, 240, 250), 2: (200, 208, 228), 3: None}[frame]
        if face:
            p.rect(x0 + 1, 1, x0 + size - 1, size - 1, face)
            edge = (255, 255, 255) if frame == 1 else (90, 100, 130)
            p.hline(x0 + 1, x0 + size - 1, 0, edge)
            p.hline(x0 + 1, x0 + size - 1, size - 1, edge)
            p.vline(x0, 1, size - 1, edge)
            p.vline(x0 + size - 1, 1, size - 1, edge)
        colour = (255, 255, 255) if frame in (0, 3) else (40, 52, 90)
        if frame == 2:
            glyph(p, kind, x0 + 1, size, colour)
        else:
            glyph(p, kind, x0, size, colour)
    p.save(os.path.join(out, kind + "Button.png"))


ALL_PARTS = ["Left", "Right", "Bottom", "LeftBottom", "RightBottom", "LeftTop", "RightTop"]
SIDES = ["Left", "Right", "Bottom"]
SIDES_AND_CORNERS = ["Left", "Right", "Bottom", "LeftBottom", "RightBottom"]
BORDERS = {  # active and inactive border pictures of each skin
    "Normal": (ALL_PARTS, ALL_PARTS),
    "Main": (ALL_PARTS, ALL_PARTS),
    "Small": (SIDES, []),
    "Tools": (SIDES_AND_CORNERS, SIDES_AND_CORNERS),
    "Middle": (SIDES, []),
}


def skins():
    buttons = {
        "Normal": [("Close", 3)],
        "Main": [("Close", 5), ("Minimize", 5), ("Maximize", 5), ("Restore", 5)],
        "Small": [("Close", 1)],
        "Tools": [("Close", 1), ("Custom", 1)],
        "Middle": [("Close", 2)],
    }
    for name, (height, width, bottom_height, size, right, active, inactive, frame) in SKINS.items():
        out = os.path.join(HERE, "skins", name)
        with_min_right = name in ("Normal", "Main")
        caption_pictures(out, height, right, active, "Active", with_min_right)
        caption_pictures(out, height, right, inactive, "Deactive", with_min_right)
        active_parts, inactive_parts = BORDERS[name]
        border_pictures(out, width, bottom_height, frame[0], "", active_parts)
        border_pictures(out, width, bottom_height, frame[1], "De", inactive_parts)
        for kind, top in buttons[name]:
            button_strip(out, kind, size, top, height, active, inactive)


if __name__ == "__main__":
    spiral()
    skins()
