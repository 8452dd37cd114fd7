#!/usr/bin/env python3
"""Draws the game's icon in icons/<size>.png, one per hicolor size: the title
logo's emblem (the blue oval, the gold stripe, the star) around its first
letter, drawn with the asset pack's own canvas. Run again after changing it:

    python3 packaging/make_icons.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "tools", "assetpack"))
from imaging import Canvas, encode_png  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 128, 256)
# The least width each icon is drawn at before it is shrunk.
LARGE = 1024


def emblem(width):
    c = Canvas(width, width, design=(256, 256))
    # The title logo's oval and its rim, here round so that it fills the square.
    c.circle(128, 128, 124, (20, 40, 100, 255))
    c.circle(128, 128, 112, (40, 80, 170, 255))
    c.polygon([(24, 170), (226, 66), (234, 84), (32, 188)], (255, 210, 120, 255))
    c.text_fit(40, 40, 216, 216, "O", (255, 255, 255, 255), fill=0.8, outline=(30, 60, 140, 255))
    c.star(206, 50, 40, 13, 4, (255, 240, 180, 255))
    return c


def shrink(c, size):
    """Each pixel the mean of its block, colours weighted by their alpha. The
    canvas is a whole number of blocks wide, so no edge is cut off."""
    f = c.w // size
    assert c.w == c.h == f * size, "the canvas must be a multiple of the icon's size"
    out = bytearray(size * size * 4)
    px = c.px
    for y in range(size):
        for x in range(size):
            r = g = b = a = 0
            for yy in range(y * f, y * f + f):
                o = (yy * c.w + x * f) * 4
                for i in range(o, o + f * 4, 4):
                    al = px[i + 3]
                    r += px[i] * al
                    g += px[i + 1] * al
                    b += px[i + 2] * al
                    a += al
            o = (y * size + x) * 4
            if a:
                out[o:o + 4] = bytes((r // a, g // a, b // a, a // (f * f)))
    return bytes(out)


def main():
    for size in SIZES:
        # Drawn at a multiple of the size (24 and 48 do not divide 1024).
        c = emblem(-(-LARGE // size) * size)
        with open(os.path.join(HERE, "icons", "%d.png" % size), "wb") as f:
            f.write(encode_png(size, size, shrink(c, size)))


if __name__ == "__main__":
    main()
