#!/usr/bin/env python3
"""Writes the pictures of the control tests as 24-bit BMP files.

usage: make_test_bitmaps.py OUTDIR

Every picture is made so that a test can predict each pixel the controls draw
from it: solid state faces of distinct colours, a nine-grid picture whose
frame pixels tell where they came from, and small pictures with magenta key
pixels at known places.
"""
import os
import struct
import sys

KEY = (255, 0, 255)


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):          # bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def solid(colour):
    return lambda x, y: colour


def nine_grid(x, y, w=111, h=22, c=5):
    """Corners: a colour per pixel; edges: a colour per row (top, bottom) or
    per column (left, right); inside: one colour. Any stretch of the middle
    then leaves every pixel predictable."""
    in_x = x < c or x >= w - c
    in_y = y < c or y >= h - c
    if in_x and in_y:
        corner = (0 if x < c else 1) + (0 if y < c else 2)
        return ((x % c) * 40 + 20, (y % c) * 40 + 20, 50 + corner * 50)
    if in_y:
        return (200, y * 10, 30)
    if in_x:
        return (30, 200, x if x < c else 100 + x)
    return (128, 128, 128)


def key_rows(x, y):
    """8 x 4: row 0 starts with two key pixels; row 1 has holes at 2 and 6;
    row 2 has none; row 3 is all key."""
    opaque = (20, 140, 60)
    if y == 0:
        return KEY if x < 2 else opaque
    if y == 1:
        return KEY if x in (2, 6) else opaque
    if y == 2:
        return opaque
    return KEY


def face(top, bottom, edge, w=111, h=22, outside=(89, 89, 89)):
    """A button face with rounded ends: a vertical gradient from top to
    bottom inside a one-pixel edge, the corners in the colour outside."""
    def pixel(x, y):
        # Distance from the rounded ends' centres decides what is outside.
        r = h / 2
        cx = r if x < r else (w - r if x >= w - r else x + 0.5)
        dx, dy = x + 0.5 - cx, y + 0.5 - r
        d = (dx * dx + dy * dy) ** 0.5
        if d > r:
            return outside
        if d > r - 1.2:
            return edge
        t = y / (h - 1)
        return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    return pixel


def check_box(ticked, w=21, h=24, blue=(71, 93, 173)):
    def pixel(x, y):
        box = 3 <= x <= 17 and 5 <= y <= 19
        if not box:
            return blue
        if x in (3, 17) or y in (5, 19):
            return (40, 50, 90)
        if ticked:
            # A tick: down from (6, 11) to (9, 15), then up to (15, 8).
            for (x0, y0, x1, y1) in ((6, 11, 9, 15), (9, 15, 15, 8)):
                vx, vy = x1 - x0, y1 - y0
                t = max(0.0, min(1.0, ((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy)))
                dx, dy = x - (x0 + t * vx), y - (y0 + t * vy)
                if dx * dx + dy * dy <= 1.0:
                    return (0, 0, 0)
        return (255, 255, 255)
    return pixel


def close_tab(cross):
    def pixel(x, y):
        on_cross = 5 <= x <= 14 and 4 <= y <= 13 and (abs((x - 5) - (y - 4)) <= 1 or abs((x - 5) - (13 - y)) <= 1)
        return cross if on_cross else (196, 214, 60)
    return pixel


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pictures = {
        "grid.bmp": (111, 22, nine_grid),
        "push_normal.bmp": (111, 22, solid((60, 80, 120))),
        "push_pressed.bmp": (111, 22, solid((200, 200, 200))),
        "push_hover.bmp": (111, 22, solid((150, 170, 190))),
        "push_disabled.bmp": (111, 22, solid((100, 100, 100))),
        "check_off.bmp": (21, 24, solid((250, 250, 250))),
        "check_on.bmp": (21, 24, solid((10, 10, 10))),
        "check_hover.bmp": (21, 24, solid((255, 255, 0))),
        "check_pressed.bmp": (21, 24, solid((0, 255, 255))),
        "check_disabled.bmp": (21, 24, solid((128, 0, 0))),
        "check_disabled_on.bmp": (21, 24, solid((0, 128, 0))),
        "key_rows.bmp": (8, 4, key_rows),
        "all_key.bmp": (6, 3, solid(KEY)),
        # The colour next to the key is no key.
        "no_key.bmp": (7, 3, lambda x, y: (254, 0, 255) if x == 3 else (10, 20, 30)),
        # A round-ended face cut out of magenta, for a shaped push button.
        "round.bmp": (40, 20, lambda x, y: KEY if (x < 3 or x >= 37) and (y < 3 or y >= 17) else (90, 160, 90)),
        # Closer to what a skin looks like, for the gallery.
        "face_normal.bmp": (111, 22, face((120, 140, 175), (70, 88, 130), (45, 55, 85))),
        "face_pressed.bmp": (111, 22, face((215, 215, 215), (185, 185, 185), (120, 120, 120))),
        "face_hover.bmp": (111, 22, face((175, 195, 220), (140, 160, 195), (80, 95, 130))),
        "box_off.bmp": (21, 24, check_box(False)),
        "box_on.bmp": (21, 24, check_box(True)),
        "tab_normal.bmp": (20, 17, close_tab((40, 140, 40))),
        "tab_hover.bmp": (20, 17, close_tab((230, 70, 30))),
        "tab_disabled.bmp": (20, 17, close_tab((140, 140, 140))),
    }
    for name, (w, h, pixel) in pictures.items():
        write_bmp(os.path.join(out, name), w, h, pixel)


if __name__ == "__main__":
    main()
