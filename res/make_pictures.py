#!/usr/bin/env python3
"""Draws the wizard's pictures and the program icon.

usage: make_pictures.py OUT_DIR [PREVIEW_DIR]

OUT_DIR receives the files that setup.rc compiles in: the bitmaps as
uncompressed BMP files at the bit depths the program expects and the icon as
an ICO file. PREVIEW_DIR, when given, receives PNG previews, among them one of
the whole window with the controls at their places.

The window face has a fixed layout that the dialog's controls are placed
against (title strip, close tab, header band, picture panel, content area,
bottom bar); the colours named below are the ones the controls rely on. Pure
magenta marks the pixels cut away from the window and appears only at the
rounded corners. Shapes are drawn four times larger and scaled down, which
smooths their edges.

Needs Pillow (Debian: python3-pil).
"""

import math
import os
import struct
import sys

try:
    from PIL import Image, ImageDraw, ImageFilter, ImageFont
except ImportError:  # pragma: no cover - reported to whoever builds
    sys.exit("make_pictures.py needs Pillow: apt-get install python3-pil")

S = 4  # supersampling factor for shapes

# ---------------------------------------------------------------- layout
W, H = 584, 411
MAGENTA = (255, 0, 255)
OUTLINE = (56, 55, 61)
HEADER = (0, 56, 85)
CONTENT = (71, 93, 173)
TITLE_TOP, TITLE_BOTTOM = 237, 217

INNER_LEFT, INNER_RIGHT = 11, 571          # header, separator and content columns
TITLE_ROWS = (1, 29)
GREEN_LINE_ROWS = (30, 31)
HEADER_ROWS = (44, 90)
SEPARATOR_ROWS = (91, 92)
CONTENT_ROWS = (93, 369)
PANEL_COLS = (11, 187)
PANEL_SEPARATOR_COLS = (188, 189)
BAR_ROWS = (375, 409)                       # the dark bar behind the text buttons

TAB_LEFT = 543                              # the yellow-green tab, to the right edge
CLOSE_BOX = (552, 11, 20, 17)               # x, y, width, height of the close button
BUTTON_SIZE = (111, 22)
BUTTON_PLACES = [(312, 380), (451, 380)]    # Install/Finish, Cancel
CHECK_SIZE = (21, 24)
CHECK_PLACE = (200, 235 + 2)                # the picture is centred in a 28-pixel control

# Magenta pixels at the left and the right end of each corner row; every
# other row has none.
CORNER_ROWS = {
    0: (6, 7), 1: (4, 5), 2: (2, 3), 3: (1, 2), 4: (1, 2), 5: (0, 1), 6: (0, 1), 7: (0, 1),
    403: (0, 1), 404: (1, 1), 405: (1, 1), 406: (1, 2), 407: (2, 2), 408: (2, 3), 409: (3, 4),
    410: (5, 6),
}

# ---------------------------------------------------------------- colours
FRAME_TOP = (176, 181, 190)         # grey frame around header and content
FRAME_BOTTOM = (140, 145, 155)
FRAME_DARK = (38, 44, 60)           # inner edge of the frame
FRAME_LIGHT = (214, 218, 226)       # outer edge of the frame
GREEN_LINE = ((186, 212, 72), (132, 164, 34))
SEPARATOR = ((212, 222, 244), (156, 174, 226))
PANEL_TOP = (110, 133, 210)
PANEL_BOTTOM = (84, 106, 190)
PANEL_SEPARATOR = ((176, 192, 240), (120, 140, 208))
BAR_TOP, BAR_BOTTOM = 96, 82        # dark grey bottom bar (about 89)
BAR_EDGE = (118, 120, 126)          # its highlight row
TAB_TOP = (212, 232, 108)
TAB_BOTTOM = (162, 196, 48)
TAB_EDGE = (118, 148, 26)
X_GREEN = (34, 112, 40)
X_HOVER = (228, 78, 26)
X_DISABLED = (146, 150, 142)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def grey(v):
    return (v, v, v)


def ramp(c0, c1, first, last, row):
    return mix(c0, c1, (row - first) / max(1, last - first))


def linear_gradient(size, c0, c1, vertical=True):
    """An RGB image of size fading from c0 to c1 (top to bottom or left to right)."""
    w, h = size
    n = h if vertical else w
    strip = Image.new("RGB", (1, n) if vertical else (n, 1))
    for i in range(n):
        colour = ramp(c0, c1, 0, n - 1, i)
        strip.putpixel((0, i) if vertical else (i, 0), colour)
    return strip.resize((w, h), Image.NEAREST)


def paste_shape(canvas, colour_or_image, draw_mask, alpha=255):
    """Fills the shape that draw_mask(ImageDraw) draws with a colour or an image."""
    mask = Image.new("L", canvas.size, 0)
    draw_mask(ImageDraw.Draw(mask), alpha)
    if isinstance(colour_or_image, tuple):
        layer = Image.new("RGBA", canvas.size, colour_or_image + (255,))
    else:
        layer = colour_or_image.convert("RGBA")
    if layer.size != canvas.size:
        full = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
        full.paste(layer, (0, 0))
        layer = full
    layer.putalpha(mask)
    canvas.alpha_composite(layer)


def downsample(image, exact=False):
    """Back to 1x. exact: a box filter, which leaves every pixel whose block
    is one colour at that colour (no ringing into the flat surroundings that
    other pictures must match); otherwise the crisper Lanczos filter."""
    return image.resize((image.width // S, image.height // S), Image.BOX if exact else Image.LANCZOS)


def no_magenta(image):
    """Nudges accidental pure-magenta pixels: the key colour is reserved for the corners."""
    pixels = image.load()
    for y in range(image.height):
        for x in range(image.width):
            p = pixels[x, y]
            if p[:3] == MAGENTA:
                pixels[x, y] = (254,) + p[1:]


# ---------------------------------------------------------------- window face
def is_cut(x, y):
    left, right = CORNER_ROWS.get(y, (0, 0))
    return x < left or x >= W - right


def draw_background():
    img = Image.new("RGB", (W, H), FRAME_TOP)
    px = img.load()

    # Frame: a steel grey that darkens towards the bottom.
    for y in range(H):
        c = ramp(FRAME_TOP, FRAME_BOTTOM, 32, 374, min(max(y, 32), 374))
        for x in range(W):
            px[x, y] = c

    # Title strip, light grey fading from 237 to 217.
    for y in range(TITLE_ROWS[0], TITLE_ROWS[1] + 1):
        c = grey(int(round(ramp((TITLE_TOP,), (TITLE_BOTTOM,), *TITLE_ROWS, y)[0])))
        for x in range(W):
            px[x, y] = c
    # The thin yellow-green line under the strip.
    for x in range(W):
        px[x, GREEN_LINE_ROWS[0]] = GREEN_LINE[0]
        px[x, GREEN_LINE_ROWS[1]] = GREEN_LINE[1]
    # The inner area sits in the frame: a dark line around it, a light one
    # around that.
    top, bottom = HEADER_ROWS[0] - 1, CONTENT_ROWS[1] + 1
    left, right = INNER_LEFT - 1, INNER_RIGHT + 1
    for y in range(top - 1, bottom + 2):
        px[left - 1, y] = FRAME_LIGHT
        px[right + 1, y] = FRAME_LIGHT
    for x in range(left - 1, right + 2):
        px[x, top - 1] = FRAME_LIGHT
        px[x, bottom + 1] = FRAME_LIGHT
    for y in range(top, bottom + 1):
        px[left, y] = FRAME_DARK
        px[right, y] = FRAME_DARK
    for x in range(left, right + 1):
        px[x, top] = FRAME_DARK
        px[x, bottom] = FRAME_DARK

    # Header band.
    for y in range(HEADER_ROWS[0], HEADER_ROWS[1] + 1):
        for x in range(INNER_LEFT, INNER_RIGHT + 1):
            px[x, y] = HEADER
    # Light separator.
    for i, y in enumerate(range(SEPARATOR_ROWS[0], SEPARATOR_ROWS[1] + 1)):
        for x in range(INNER_LEFT, INNER_RIGHT + 1):
            px[x, y] = SEPARATOR[i]
    # Content: the picture panel, its separator, the plain blue.
    for y in range(CONTENT_ROWS[0], CONTENT_ROWS[1] + 1):
        panel = ramp(PANEL_TOP, PANEL_BOTTOM, *CONTENT_ROWS, y)
        for x in range(PANEL_COLS[0], PANEL_COLS[1] + 1):
            px[x, y] = panel
        px[PANEL_SEPARATOR_COLS[0], y] = PANEL_SEPARATOR[0]
        px[PANEL_SEPARATOR_COLS[1], y] = PANEL_SEPARATOR[1]
        for x in range(PANEL_SEPARATOR_COLS[1] + 1, INNER_RIGHT + 1):
            px[x, y] = CONTENT

    # Bottom bar, full width, with a highlight row above it.
    for x in range(W):
        px[x, BAR_ROWS[0] - 1] = BAR_EDGE
    for y in range(BAR_ROWS[0], BAR_ROWS[1] + 1):
        c = grey(bar_grey(y))
        for x in range(W):
            px[x, y] = c

    bare_tab = draw_tab(img)
    draw_panel_art(img)
    draw_outline(img)
    no_magenta(img)
    for y in range(H):
        for x in range(W):
            if is_cut(x, y):
                px[x, y] = MAGENTA
    return img, bare_tab


def bar_grey(y):
    return int(round(ramp((BAR_TOP,), (BAR_BOTTOM,), *BAR_ROWS, y)[0]))


def draw_outline(img):
    """A dark line along the window's edge, following the rounded corners."""
    px = img.load()
    for y in range(H):
        for x in range(W):
            if is_cut(x, y):
                continue
            edge = x == 0 or y == 0 or x == W - 1 or y == H - 1
            if not edge:
                edge = any(is_cut(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            if edge:
                px[x, y] = OUTLINE
    # Half-tone in the inner notches of the corner steps, so the curves do
    # not look jagged.
    notches = []
    for y in list(range(1, 12)) + list(range(H - 12, H - 1)):
        for x in list(range(1, 12)) + list(range(W - 12, W - 1)):
            if is_cut(x, y) or px[x, y] == OUTLINE:
                continue
            near = sum(px[x + dx, y + dy] == OUTLINE for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)))
            if near >= 2:
                notches.append((x, y))
    for x, y in notches:
        px[x, y] = mix(px[x, y], OUTLINE, 0.4)


def draw_tab_face(size_box):
    """The tab's gradient face over the given box of the window, at 1x."""
    x0, y0, x1, y1 = size_box
    face = Image.new("RGB", (x1 - x0, y1 - y0))
    fp = face.load()
    for y in range(y0, y1):
        c = ramp(TAB_TOP, TAB_BOTTOM, 1, GREEN_LINE_ROWS[0], min(max(y, 1), GREEN_LINE_ROWS[0]))
        # A glossy upper half.
        if y <= 12:
            c = mix(c, (255, 255, 230), 0.18 * (12 - y) / 11)
        for x in range(x0, x1):
            fp[x - x0, y - y0] = c
    return face


def draw_tab(img):
    box = (TAB_LEFT - 2, 0, W, GREEN_LINE_ROWS[1] + 1)
    big = img.crop(box).resize(((box[2] - box[0]) * S, (box[3] - box[1]) * S), Image.NEAREST).convert("RGBA")
    face = draw_tab_face(box).resize(big.size, Image.BILINEAR)

    def shape(draw, alpha):
        # Rounded at the top left; the window's own corner rounds the right.
        offset = box[0] * S
        top, bottom = 1 * S, (GREEN_LINE_ROWS[0] + 1) * S
        draw.rounded_rectangle([TAB_LEFT * S - offset, top, big.width + 8 * S, bottom + 8 * S],
                               radius=6 * S, fill=alpha)

    # Edge first, one pixel wide, then the face inside it.
    edge = Image.new("RGBA", big.size, TAB_EDGE + (255,))
    mask = Image.new("L", big.size, 0)
    shape(ImageDraw.Draw(mask), 255)
    edge.putalpha(mask)
    big.alpha_composite(edge)
    inner = mask.filter(ImageFilter.MinFilter(2 * S - 1))
    face = face.convert("RGBA")
    face.putalpha(inner)
    big.alpha_composite(face)
    small = downsample(big, exact=True).convert("RGB")
    img.paste(small, box[:2])
    # The green line stays continuous under the tab.
    px = img.load()
    for x in range(box[0], W):
        px[x, GREEN_LINE_ROWS[0]] = GREEN_LINE[0]
        px[x, GREEN_LINE_ROWS[1]] = GREEN_LINE[1]
    # The X in the tab where the close button lies; the tab without it is
    # the ground of the close button's other states.
    x, y, w, h = CLOSE_BOX
    bare = img.crop((x, y, x + w, y + h))
    img.paste(draw_close(bare, X_GREEN), (x, y))
    return bare


def draw_close(base, colour):
    """An X over the tab picture base (the close button's size)."""
    w, h = base.size
    big = base.resize((w * S, h * S), Image.NEAREST).convert("RGBA")
    layer = Image.new("RGBA", big.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    cx, cy, r = w / 2, h / 2 + 0.5, 5.0
    ends = [((cx - r, cy - r), (cx + r, cy + r)), ((cx - r, cy + r), (cx + r, cy - r))]
    width = 3.2 * S
    # A light emboss below-right, then the stroke.
    for dx, dy, c in ((0.8, 0.9, (255, 255, 220, 150)), (0, 0, colour + (255,))):
        for (ax, ay), (bx, by) in ends:
            p0 = ((ax + dx) * S, (ay + dy) * S)
            p1 = ((bx + dx) * S, (by + dy) * S)
            d.line([p0, p1], fill=c, width=int(width))
            for px_, py_ in (p0, p1):
                rr = width / 2
                d.ellipse([px_ - rr, py_ - rr, px_ + rr, py_ + rr], fill=c)
    big.alpha_composite(layer)
    return downsample(big, exact=True).convert("RGB")


# ---------------------------------------------------------------- picture panel
def draw_panel_art(img):
    x0, y0 = PANEL_COLS[0], CONTENT_ROWS[0]
    pw, ph = PANEL_COLS[1] - x0 + 1, CONTENT_ROWS[1] - y0 + 1
    base = img.crop((x0, y0, x0 + pw, y0 + ph)).convert("RGBA")
    art = Image.new("RGBA", (pw * S, ph * S), (0, 0, 0, 0))

    def s(*v):
        return [c * S for c in v]

    # A soft light behind the machines.
    glow = Image.new("L", art.size, 0)
    ImageDraw.Draw(glow).ellipse(s(-10, 30, 190, 250), fill=70)
    glow = glow.filter(ImageFilter.GaussianBlur(28 * S))
    light = Image.new("RGBA", art.size, (200, 220, 255, 0))
    light.putalpha(glow)
    art.alpha_composite(light)

    # Shadow on the floor.
    shadow = Image.new("L", art.size, 0)
    ImageDraw.Draw(shadow).ellipse(s(10, 222, 176, 246), fill=110)
    shadow = shadow.filter(ImageFilter.GaussianBlur(5 * S))
    dark = Image.new("RGBA", art.size, (16, 24, 60, 0))
    dark.putalpha(shadow)
    art.alpha_composite(dark)

    draw_tower(art, s)
    draw_monitor(art, s)
    draw_disc(art, centre=(44, 196), radius=36)

    small = downsample(art)
    base.alpha_composite(small)
    img.paste(base.convert("RGB"), (x0, y0))


def draw_tower(art, s):
    left, right, top, bottom = 108, 150, 70, 232
    depth = 14
    # Side face, rising towards the back.
    side = linear_gradient((art.width, art.height), (128, 138, 170), (96, 106, 140))
    paste_shape(art, side, lambda d, a: d.polygon(
        s(right, top, right + depth, top - 8, right + depth, bottom - 8, right, bottom), fill=a))
    # Top face.
    paste_shape(art, (232, 236, 246), lambda d, a: d.polygon(
        s(left, top, left + depth, top - 8, right + depth, top - 8, right, top), fill=a))
    # Front, lit from the left.
    front = linear_gradient((art.width, art.height), (246, 248, 252), (186, 193, 212), vertical=False)
    paste_shape(art, front, lambda d, a: d.rectangle(s(left, top, right, bottom), fill=a))
    d = ImageDraw.Draw(art)
    d.rectangle(s(left, top, right, bottom), outline=(92, 100, 128, 255), width=S)
    # Two optical drives.
    for y in (80, 92):
        d.rounded_rectangle(s(left + 4, y, right - 4, y + 9), radius=S, fill=(214, 219, 232, 255),
                            outline=(120, 128, 152, 255), width=S // 2)
        d.line(s(left + 8, y + 5, right - 12, y + 5), fill=(150, 158, 180, 255), width=S // 2)
        d.ellipse(s(right - 9, y + 3.5, right - 6.5, y + 6), fill=(120, 128, 152, 255))
    # The disc array: four drive carriers with their lights.
    for i in range(4):
        y = 110 + i * 17
        d.rounded_rectangle(s(left + 4, y, right - 4, y + 14), radius=1.5 * S, fill=(70, 78, 102, 255))
        d.rounded_rectangle(s(left + 5, y + 1, right - 5, y + 13), radius=1.2 * S, fill=(96, 106, 134, 255))
        for g in range(5):
            gx = left + 8 + g * 3
            d.line(s(gx, y + 3.5, gx, y + 10.5), fill=(64, 72, 96, 255), width=S)
        d.ellipse(s(right - 11, y + 5, right - 7, y + 9), fill=(90, 236, 110, 255))
        d.ellipse(s(right - 10.2, y + 5.6, right - 8.8, y + 7), fill=(220, 255, 220, 255))
    # Power button.
    d.ellipse(s(left + 16, 190, left + 26, 200), fill=(190, 198, 218, 255), outline=(92, 100, 128, 255),
              width=S)
    d.ellipse(s(left + 19, 193, left + 23, 197), fill=(80, 150, 255, 255))
    # Feet.
    for fx in (left + 3, right - 9):
        d.rectangle(s(fx, bottom, fx + 6, bottom + 3), fill=(60, 64, 80, 255))


def draw_monitor(art, s):
    left, right, top, bottom = 12, 132, 58, 146
    d = ImageDraw.Draw(art)
    # Stand.
    paste_shape(art, linear_gradient(art.size, (90, 96, 112), (44, 48, 60), vertical=False),
                lambda dd, a: dd.polygon(s(62, bottom - 2, 82, bottom - 2, 86, 168, 58, 168), fill=a))
    paste_shape(art, linear_gradient(art.size, (120, 126, 142), (52, 56, 70)),
                lambda dd, a: dd.rounded_rectangle(s(36, 166, 108, 174), radius=3 * S, fill=a))
    # Bezel: dark graphite with a lighter rim.
    paste_shape(art, linear_gradient(art.size, (84, 90, 106), (30, 33, 42)),
                lambda dd, a: dd.rounded_rectangle(s(left, top, right, bottom), radius=4 * S, fill=a))
    d.rounded_rectangle(s(left, top, right, bottom), radius=4 * S, outline=(140, 148, 170, 255), width=S)
    # Screen.
    sl, st, sr, sb = left + 6, top + 6, right - 6, bottom - 10
    paste_shape(art, linear_gradient(art.size, (118, 176, 246), (30, 78, 172)),
                lambda dd, a: dd.rectangle(s(sl, st, sr, sb), fill=a))
    # On the screen: a small window with three disc stacks.
    d.rectangle(s(sl + 12, st + 10, sr - 12, sb - 8), fill=(236, 242, 252, 235))
    d.rectangle(s(sl + 12, st + 10, sr - 12, st + 16), fill=(46, 92, 178, 255))
    for i in range(3):
        cx = sl + 28 + i * 26
        for j in range(3):
            cy = st + 28 + j * 7
            d.ellipse(s(cx - 8, cy, cx + 8, cy + 5), fill=(70, 110, 196, 255))
            d.rectangle(s(cx - 8, cy - 3 + 2.5, cx + 8, cy + 2.5), fill=(70, 110, 196, 255))
            d.ellipse(s(cx - 8, cy - 3, cx + 8, cy + 2), fill=(150, 186, 240, 255))
        d.ellipse(s(cx + 5, st + 46, cx + 8, st + 49), fill=(40, 190, 80, 255))
    # Gloss across the upper left of the screen.
    paste_shape(art, (255, 255, 255), lambda dd, a: dd.polygon(
        s(sl, st, sr - 40, st, sl, sb - 30), fill=a), alpha=40)
    # Power light.
    d.ellipse(s(right - 12, bottom - 6.5, right - 9, bottom - 3.5), fill=(80, 200, 255, 255))


def draw_disc(art, centre, radius):
    """An optical disc seen from the front, its surface catching the light."""
    cx, cy = centre[0] * S, centre[1] * S
    r = radius * S
    size = 2 * r + 2
    disc = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    dp = disc.load()
    hole, hub, clear = 0.11 * r, 0.34 * r, 0.40 * r
    for y in range(size):
        for x in range(size):
            dx, dy = x - r, y - r
            dist = math.hypot(dx, dy)
            if dist > r or dist < hole:
                continue
            angle = math.atan2(dy, dx)
            if dist < hub:
                c, a = (236, 242, 252), 150
            elif dist < clear:
                c, a = (168, 178, 198), 255
            else:
                # Silver with two opposite bright sectors and a faint spectrum.
                sheen = 0.5 + 0.5 * math.cos(2 * (angle + 0.7))
                base = 178 + 62 * sheen ** 3
                hue = angle * 2
                c = (base + 14 * math.sin(hue), base + 14 * math.sin(hue + 2.1),
                     base + 18 * math.sin(hue + 4.2) + 8)
                c = tuple(max(0, min(255, int(v))) for v in c)
                a = 255
            # Rim and hub edges slightly darker.
            if r - dist < 1.2 * S or abs(dist - hub) < 0.5 * S or abs(dist - hole) < 0.6 * S:
                c = mix(c, (96, 106, 136), 0.6)
            dp[x, y] = c + (a,)
    art.alpha_composite(disc, (int(cx - r), int(cy - r)))


# ---------------------------------------------------------------- controls
def pill(size, face_fn, border, highlight, row_background):
    """A face with rounded ends over the bar's rows (row_background(y) gives the grey)."""
    w, h = size
    big = Image.new("RGBA", (w * S, h * S))
    bp = big.load()
    for y in range(h * S):
        c = row_background(y // S)
        for x in range(w * S):
            bp[x, y] = c + (255,)
    radius = (h * S) / 2 - S * 0.5
    box = [S * 0.5, S * 0.5, w * S - S * 0.5, h * S - S * 0.5]
    paste_shape(big, border, lambda d, a: d.rounded_rectangle(box, radius=radius, fill=a))
    inner = [box[0] + S, box[1] + S, box[2] - S, box[3] - S]
    paste_shape(big, face_fn(big.size), lambda d, a: d.rounded_rectangle(inner, radius=radius - S, fill=a))
    if highlight:
        paste_shape(big, highlight[0], lambda d, a: d.rounded_rectangle(
            [inner[0] + 2 * S, inner[1], inner[2] - 2 * S, inner[1] + (h * S) * 0.45],
            radius=radius - 2 * S, fill=a), alpha=highlight[1])
    return downsample(big, exact=True).convert("RGB")


def button_faces(bar_row_of):
    """Normal, pressed and hover faces; bar_row_of(y) is the bar's grey behind row y."""
    def background(y):
        return grey(bar_row_of(BUTTON_PLACES[0][1] + y))
    normal = pill(BUTTON_SIZE, lambda sz: linear_gradient(sz, (150, 168, 204), (82, 98, 138)),
                  (40, 46, 62), ((255, 255, 255), 46), background)
    pressed = pill(BUTTON_SIZE, lambda sz: linear_gradient(sz, (158, 160, 166), (196, 198, 204)),
                   (52, 54, 60), None, background)
    hover = pill(BUTTON_SIZE, lambda sz: Image.new("RGB", sz, (118, 140, 186)),
                 (44, 52, 72), None, background)
    return normal, pressed, hover


def check_box(checked):
    w, h = CHECK_SIZE
    big = Image.new("RGBA", (w * S, h * S), CONTENT + (255,))
    left, top, side = 3, 4.5, 15
    box = [left * S, top * S, (left + side) * S, (top + side) * S]
    # A soft shadow, a light rim, the white box.
    paste_shape(big, (20, 30, 80), lambda d, a: d.rounded_rectangle(
        [b + S for b in box], radius=2 * S, fill=a), alpha=110)
    paste_shape(big, (196, 208, 236), lambda d, a: d.rounded_rectangle(box, radius=2 * S, fill=a))
    inner = [box[0] + S, box[1] + S, box[2] - S, box[3] - S]
    paste_shape(big, linear_gradient(big.size, (226, 232, 244), (255, 255, 255)),
                lambda d, a: d.rounded_rectangle(inner, radius=1.5 * S, fill=a))
    if checked:
        d = ImageDraw.Draw(big)
        points = [(left + 3.6, top + 7.8), (left + 6.4, top + 10.8), (left + 11.8, top + 3.6)]
        pts = [(x * S, y * S) for x, y in points]
        width = int(2.3 * S)
        d.line(pts, fill=(0, 0, 0, 255), width=width, joint="curve")
        for p in (pts[0], pts[-1]):
            rr = width / 2
            d.ellipse([p[0] - rr, p[1] - rr, p[0] + rr, p[1] + rr], fill=(0, 0, 0, 255))
    return downsample(big, exact=True).convert("RGB")


# ---------------------------------------------------------------- icon
def draw_icon(size):
    """A disc-array enclosure: drive carriers with status lights and a platter."""
    small = size <= 16
    n = size * S * (2 if small else 1)
    u = n / 48.0
    big = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)

    def box(*v):
        return [c * u for c in v]

    # The enclosure, lit from the upper left.
    left, top, right, bottom = (3, 4, 45, 44) if small else (4, 5, 40, 43)
    body = linear_gradient((n, n), (150, 176, 224), (46, 74, 140))
    paste_shape(big, body, lambda dd, a: dd.rounded_rectangle(box(left, top, right, bottom),
                                                             radius=4 * u, fill=a))
    d.rounded_rectangle(box(left, top, right, bottom), radius=4 * u, outline=(14, 30, 74, 255),
                        width=max(1, int(1.6 * u if small else 1.2 * u)))
    # Three drive carriers, each with a green light.
    rows = 3
    inner_top, inner_bottom = top + (5 if small else 5), bottom - (5 if small else 5)
    pitch = (inner_bottom - inner_top) / rows
    for i in range(rows):
        y0 = inner_top + i * pitch + (1 if small else 0.8)
        y1 = inner_top + (i + 1) * pitch - (1 if small else 0.8)
        d.rounded_rectangle(box(left + 4, y0, right - 4, y1), radius=1.5 * u, fill=(18, 30, 66, 255))
        d.rounded_rectangle(box(left + 5, y0 + 1, right - 5, y1 - 1), radius=1.2 * u, fill=(60, 88, 150, 255))
        if not small:
            for g in range(4):
                gx = left + 14 + g * 3
                d.line(box(gx, y0 + 2.5, gx, y1 - 2.5), fill=(34, 52, 100, 255), width=max(1, int(u)))
        # Lights on the left, clear of the platter.
        lr = 3.2 if small else 2.0
        lx, ly = (right - 10, (y0 + y1) / 2) if small else (left + 9, (y0 + y1) / 2)
        d.ellipse(box(lx - lr, ly - lr, lx + lr, ly + lr), fill=(70, 235, 100, 255))
    if not small:
        # A platter in front of the lower right corner.
        cx, cy, r = 36.5, 35.5, 10.5
        d.ellipse(box(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1), fill=(14, 30, 74, 255))
        disc = linear_gradient((n, n), (250, 252, 255), (150, 162, 186))
        paste_shape(big, disc, lambda dd, a: dd.ellipse(box(cx - r, cy - r, cx + r, cy + r), fill=a))
        paste_shape(big, (255, 255, 255), lambda dd, a: dd.pieslice(
            box(cx - r, cy - r, cx + r, cy + r), 200, 250, fill=a), alpha=170)
        d.ellipse(box(cx - 4, cy - 4, cx + 4, cy + 4), fill=(120, 132, 160, 255))
        d.ellipse(box(cx - 1.6, cy - 1.6, cx + 1.6, cy + 1.6), fill=(14, 30, 74, 255))
    return big.resize((size, size), Image.LANCZOS)


# ---------------------------------------------------------------- file writers
def bmp_bytes(image, bits):
    """An uncompressed bottom-up BMP of 24 or 32 bits per pixel."""
    w, h = image.size
    rgb = image.convert("RGB")
    px = rgb.load()
    row_size = ((w * bits // 8) + 3) & ~3
    rows = []
    for y in reversed(range(h)):
        row = bytearray()
        for x in range(w):
            r, g, b = px[x, y]
            row += bytes((b, g, r)) if bits == 24 else bytes((b, g, r, 255))
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return header + info + data


def icon_entry(image, bits):
    """One icon image: a DIB of twice the height (colour rows, then the 1-bit mask)."""
    w, h = image.size
    rgba = image.convert("RGBA")
    px = rgba.load()
    colour_row = ((w * bits // 8) + 3) & ~3
    mask_row = ((w + 31) // 32) * 4
    colour, mask = bytearray(), bytearray()
    for y in reversed(range(h)):
        row = bytearray()
        bitsrow = bytearray(mask_row)
        for x in range(w):
            r, g, b, a = px[x, y]
            if bits == 32:
                row += bytes((b, g, r, a))
            else:
                row += bytes((b, g, r)) if a >= 128 else b"\0\0\0"
            if a < 128:
                bitsrow[x // 8] |= 0x80 >> (x % 8)
        row += b"\0" * (colour_row - len(row))
        colour += row
        mask += bitsrow
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, bits, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return info + bytes(colour) + bytes(mask)


def ico_bytes(images):
    """images: (image, bits) pairs."""
    entries = [icon_entry(img, bits) for img, bits in images]
    offset = 6 + 16 * len(images)
    head = struct.pack("<HHH", 0, 1, len(images))
    directory = b""
    for (img, bits), data in zip(images, entries):
        w, h = img.size
        directory += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    return head + directory + b"".join(entries)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- previews
def font(size, bold=True):
    for name in ("LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf") if bold else (
            "LiberationSans-Regular.ttf", "DejaVuSans.ttf"):
        for folder in ("/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/dejavu"):
            path = os.path.join(folder, name)
            if os.path.exists(path):
                return ImageFont.truetype(path, size)
    return None


def composite(background, faces, close, check):
    """The window as the wizard lays it out: buttons, close tab, check box and texts."""
    img = background.copy()
    # The corners show what the window region cuts away.
    px = img.load()
    for y in range(H):
        for x in range(W):
            if px[x, y] == MAGENTA:
                px[x, y] = (255, 255, 255)
    img.paste(faces[0], BUTTON_PLACES[0])
    img.paste(faces[2], BUTTON_PLACES[1])
    img.paste(close, CLOSE_BOX[:2])
    img.paste(check, CHECK_PLACE)
    d = ImageDraw.Draw(img)
    texts = [((14, 7), "Strandvue - Installation Wizard", (85, 0, 0), 14),
             ((35, 55), "The wizard is ready to begin the installation.", (255, 255, 255), 13),
             ((200, 170), "Click Install to start the installation.", (255, 255, 255), 12),
             ((200, 186), "Click Cancel to exit the installation wizard.", (255, 255, 255), 12),
             ((225, 242), "Launch the application now", (255, 255, 255), 11)]
    for (x, y), text, colour, size in texts:
        f = font(size)
        if f is not None:
            d.text((x, y), text, fill=colour, font=f)
    f = font(11)
    if f is not None:
        for (x, y), text in zip(BUTTON_PLACES, ("Install", "Cancel")):
            tw = d.textlength(text, font=f)
            d.text((x + (BUTTON_SIZE[0] - tw) / 2, y + 4), text, fill=(255, 255, 255), font=f)
    return img


def zoom(image, factor):
    return image.resize((image.width * factor, image.height * factor), Image.NEAREST)


def row_of(images, gap=6, background=(255, 255, 255)):
    w = sum(i.width for i in images) + gap * (len(images) + 1)
    h = max(i.height for i in images) + 2 * gap
    out = Image.new("RGB", (w, h), background)
    x = gap
    for i in images:
        out.paste(i, (x, gap), i if i.mode == "RGBA" else None)
        x += i.width + gap
    return out


# ---------------------------------------------------------------- main
def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    out = argv[1]
    preview = argv[2] if len(argv) == 3 else None
    os.makedirs(out, exist_ok=True)

    background, bare = draw_background()
    magenta = [(x, y) for y in range(H) for x in range(W) if background.getpixel((x, y)) == MAGENTA]
    expected = [(x, y) for y in range(H) for x in range(W) if is_cut(x, y)]
    if magenta != expected or len(magenta) != 71:
        sys.exit("make_pictures.py: the colour key is not exactly at the corners")

    faces = button_faces(bar_grey)
    cx, cy, cw, ch = CLOSE_BOX
    closes = [background.crop((cx, cy, cx + cw, cy + ch)), draw_close(bare, X_HOVER),
              draw_close(bare, X_DISABLED)]
    checks = [check_box(False), check_box(True)]

    pictures = [
        ("background.bmp", background, 24),
        ("button_normal.bmp", faces[0], 24),
        ("button_pressed.bmp", faces[1], 24),
        ("button_hover.bmp", faces[2], 24),
        ("close_normal.bmp", closes[0], 32),
        ("close_hover.bmp", closes[1], 32),
        ("close_disabled.bmp", closes[2], 24),
        ("check_off.bmp", checks[0], 24),
        ("check_on.bmp", checks[1], 24),
    ]
    for name, image, bits in pictures:
        write(os.path.join(out, name), bmp_bytes(image, bits))
    icons = [(draw_icon(48), 32), (draw_icon(32), 32), (draw_icon(16), 24)]
    write(os.path.join(out, "setup.ico"), ico_bytes(icons))

    if preview:
        os.makedirs(preview, exist_ok=True)
        background.save(os.path.join(preview, "background.png"))
        composite(background, faces, closes[0], checks[1]).save(os.path.join(preview, "window.png"))
        bar = Image.new("RGB", (1, 1), grey(bar_grey(390)))
        zoom(row_of(list(faces), background=bar.getpixel((0, 0))), 3).save(os.path.join(preview, "buttons.png"))
        zoom(row_of(closes + checks, background=CONTENT), 8).save(os.path.join(preview, "close_and_check.png"))
        icon_row = [zoom(i, 4) for i, _ in icons]
        light = row_of(icon_row, background=(240, 240, 240))
        dark = row_of(icon_row, background=(40, 44, 52))
        both = Image.new("RGB", (light.width, light.height * 2))
        both.paste(light, (0, 0))
        both.paste(dark, (0, light.height))
        both.save(os.path.join(preview, "icon.png"))
        zoom(background.crop((0, 0, 40, 40)), 10).save(os.path.join(preview, "corner_top_left.png"))
        zoom(background.crop((W - 60, 0, W, 40)), 10).save(os.path.join(preview, "corner_top_right.png"))


if __name__ == "__main__":
    main(sys.argv)
