#!/usr/bin/python3
# Draws the pictures of the image track bars (track/): the ends and the middle
# of a groove and a thumb, each horizontal and vertical. The horizontal thumb
# is a strip of four frames (normal, hot, pressed, disabled).
#
# Run it by hand whenever a drawing changes, from anywhere:
#     /usr/bin/python3 resources/controls/make_track_pictures.py
# and commit the PNG files it writes here. Only the standard library is used.

import os

from make_pictures import KEY, Picture

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "track")

DARK, SHADOW, GROOVE, LIGHT = (64, 64, 72), (128, 128, 136), (200, 200, 206), (255, 255, 255)
FRAMES = [  # body, edge, light of the thumb in its four states
    ((96, 136, 200), (40, 64, 120), (176, 200, 240)),
    ((132, 170, 230), (48, 80, 150), (210, 226, 250)),
    ((70, 104, 168), (30, 48, 96), (140, 168, 216)),
    ((176, 176, 180), (128, 128, 132), (220, 220, 224)),
]
GROOVE_SIZE = 6  # across the track
END = 4          # length of an end piece
THUMB_LONG, THUMB_SHORT = 19, 11


def groove(length, start, stop):
    """A piece of the groove, horizontal; start/stop round off its ends."""
    p = Picture(length, GROOVE_SIZE)
    for x in range(length):
        top, bottom = 0, GROOVE_SIZE - 1
        if (start and x == 0) or (stop and x == length - 1):
            top, bottom = 1, GROOVE_SIZE - 2
        p.set(x, top, DARK)
        p.vline(x, top + 1, bottom, GROOVE)
        p.set(x, top + 1, SHADOW)
        p.set(x, bottom, LIGHT)
    if start:
        p.vline(1, 1, GROOVE_SIZE - 1, DARK)
    if stop:
        p.vline(length - 2, 1, GROOVE_SIZE - 1, LIGHT)
    return p


def thumb(body, edge, light):
    """The thumb, pointing down: a rounded body with a tip below."""
    w, h = THUMB_SHORT, THUMB_LONG
    p = Picture(w, h)
    tip = h - 5
    for y in range(h):
        if y < tip:
            inset = 1 if y in (0, tip - 1) else 0
            x1, x2 = inset, w - inset
        else:
            k = y - tip + 1
            x1, x2 = k, w - k
        if x2 <= x1:
            continue
        p.hline(x1, x2, y, body)
        p.set(x1, y, edge)
        p.set(x2 - 1, y, edge)
        if y == 0:
            p.hline(x1, x2, y, edge)
    for y in range(1, tip - 1):
        p.set(1, y, light)
    p.hline(2, w - 2, 1, light)
    for y in range(4, tip - 2, 3):  # grip lines
        p.hline(3, w - 3, y, edge)
    return p


def rotated(p):
    """Turned a quarter clockwise: a horizontal picture for a vertical track."""
    r = Picture(p.height, p.width)
    for y in range(p.height):
        for x in range(p.width):
            r.pixels[x][p.height - 1 - y] = p.pixels[y][x]
    return r


def padded(p, bottom=0, left=0):
    """With rows of KEY below and columns of KEY on the left: the lower-left
    pixel, which a transparent drawing leaves out, must be background."""
    r = Picture(p.width + left, p.height + bottom)
    for y in range(p.height):
        for x in range(p.width):
            r.pixels[y][x + left] = p.pixels[y][x]
    return r


def strip(frames):
    w = sum(f.width for f in frames)
    s = Picture(w, frames[0].height)
    x0 = 0
    for f in frames:
        for y in range(f.height):
            for x in range(f.width):
                s.pixels[y][x0 + x] = f.pixels[y][x]
        x0 += f.width
    return s


def main():
    first, centre, last = groove(END, True, False), groove(8, False, False), groove(END, False, True)
    padded(first, bottom=1).save(os.path.join(OUT, "TRACKFIRST.png"))
    padded(centre, bottom=1).save(os.path.join(OUT, "TRACKCENTER.png"))
    padded(last, bottom=1).save(os.path.join(OUT, "TRACKLAST.png"))
    frames = [thumb(*colours) for colours in FRAMES]
    strip(frames).save(os.path.join(OUT, "TRACKTHUMB.png"))
    # Vertical: turned pieces, the thumb pointing left, one frame.
    padded(rotated(first).flipped(True), left=1).save(os.path.join(OUT, "VTRACKFIRST.png"))
    padded(rotated(centre).flipped(True), left=1).save(os.path.join(OUT, "VTRACKCENTER.png"))
    padded(rotated(last).flipped(True), left=1).save(os.path.join(OUT, "VTRACKLAST.png"))
    rotated(frames[0]).save(os.path.join(OUT, "VTRACKTHUMB.png"))


if __name__ == "__main__":
    main()
