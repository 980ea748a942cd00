"""Draws the ticker's pictures: logo, name plate, window buttons, hand pointer, icons.

Usage: python3 pictures.py RESOURCES_FOLDER
Deterministic: with the same fonts and ImageMagick the bytes are the same on every run.
"""

import math
import os
import sys

# raster.py lies beside this script, whose folder Python searches first.
from raster import (Canvas, clamp, mix, sd_circle, sd_ellipse_line, sd_intersect, sd_ring,
                    sd_round_rect, sd_segment, text_mask)

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
NAVY = (15, 32, 63)          # headline band
MID_BLUE = (20, 56, 104)     # description band
RED_TOP, RED_BOTTOM = (226, 48, 58), (176, 20, 32)

BOLD_CONDENSED = "DejaVuSansCondensed-Bold.ttf"
CONDENSED = "DejaVuSansCondensed.ttf"


def draw_text(c, text, font, size, x, y, colour, kerning=0.0, shadow=None, anchor="left"):
    """Draws text with the top-left of its ink at (x, y), or its ink centred on x."""
    mask, mw, mh, _, _ = text_mask(text, font, size, kerning)
    if anchor == "centre":
        x = int(round(x - mw / 2.0))
    if shadow:
        c.paste_mask(mask, mw, mh, x + 1, y + 1, shadow[0], shadow[1])
    c.paste_mask(mask, mw, mh, x, y, colour)


def draw_words(c, parts, cx, baseline):
    """Draws (text, font, size, colour, gap after) runs on one baseline, centred on cx."""
    runs, total = [], 0
    for text, font, size, colour, gap in parts:
        mask, mw, mh, ox, oy = text_mask(text, font, size)
        runs.append((mask, mw, mh, ox, oy, colour, gap))
        total += ox + mw + gap
    x = int(round(cx - total / 2.0))
    for mask, mw, mh, ox, oy, colour, gap in runs:
        c.paste_mask(mask, mw, mh, x + ox, baseline + oy, colour)
        x += ox + mw + gap


def vertical(top, bottom, y0, y1):
    """Colour function: a vertical gradient from y0 to y1."""
    return lambda x, y: mix(top, bottom, clamp((y - y0) / float(y1 - y0)))


# --- the mark -------------------------------------------------------------------------------------

def draw_globe(c, cx, cy, r, line=1.0, grid_opacity=0.75, rim=1.2):
    """The product mark: a globe with meridians and parallels, lit from the upper left."""

    def shade(x, y):
        t = clamp(math.hypot(x - (cx - r * 0.45), y - (cy - r * 0.5)) / (r * 1.7))
        return mix((132, 190, 250), (28, 84, 170), t)

    c.fill_sdf(sd_circle(cx, cy, r), shade)
    inside = sd_circle(cx, cy, r - 0.6)
    lines = [
        sd_ellipse_line(cx, cy, r * 0.48, r, line),
        sd_segment(cx, cy - r, cx, cy + r, line),
        sd_segment(cx - r, cy, cx + r, cy, line),
    ]
    if r >= 7:
        lines += [
            sd_segment(cx - r, cy - r * 0.5, cx + r, cy - r * 0.5, line),
            sd_segment(cx - r, cy + r * 0.5, cx + r, cy + r * 0.5, line),
        ]
    for f in lines:
        c.fill_sdf_ss(sd_intersect(f, inside), (226, 240, 255), grid_opacity)
    c.fill_sdf(sd_ring(cx, cy, r - rim / 2.0, rim), WHITE)


def draw_band(c, x0, y0, x1, y1, rad):
    """The red news band that runs out from behind the globe."""
    c.fill_sdf(sd_round_rect(x0, y0, x1, y1, rad), vertical(RED_TOP, RED_BOTTOM, y0, y1))


# --- logo and name plate --------------------------------------------------------------------------

LOGO_TOP, LOGO_BOTTOM = (40, 92, 164), (17, 42, 86)


def logo():
    """67 x 45. The top-left 40 x 10 pixels lie under the window buttons and stay plain;
    the two rightmost columns lie under the headline band."""
    c = Canvas(67, 45)
    c.fill_sdf(lambda x, y: -1.0, vertical(LOGO_TOP, LOGO_BOTTOM, 0.5, 44.5))
    draw_band(c, 3, 13, 54, 23, 2.5)
    draw_globe(c, 53.0, 12.0, 10.0)
    draw_text(c, "NEWS", BOLD_CONDENSED, 9, 20.5, 15, WHITE, kerning=1, anchor="centre")
    draw_text(c, "VORNIC", BOLD_CONDENSED, 15, 33, 28, WHITE, shadow=((0, 10, 30), 0.45),
              anchor="centre")
    return c


def nameplate():
    """65 x 22: the maker's name on a small dark plate, on the description band's blue."""
    c = Canvas(65, 22, MID_BLUE)
    c.fill_sdf(sd_round_rect(0.5, 1.5, 64.5, 20.5, 3.5), (110, 140, 190))
    c.fill_sdf(sd_round_rect(1.5, 2.5, 63.5, 19.5, 2.5),
               vertical((24, 44, 80), (10, 22, 44), 2.5, 19.5))
    draw_words(c, [("Vornic", BOLD_CONDENSED, 10, WHITE, 3),
                   ("News", CONDENSED, 10, (170, 205, 245), 0)], 32.5, 15)
    return c


# --- window buttons -------------------------------------------------------------------------------

BUTTON_FACE = (46, 100, 182)
BUTTON_LIGHT = (126, 172, 232)
BUTTON_DARK = (16, 42, 92)

# The glyphs on the 6 x 6 face (pixels 2..7); '#' white, '+' a half-tone edge pixel.
GLYPHS = {
    "collapse": ["..#...",
                 ".##...",
                 "######",
                 "######",
                 ".##...",
                 "..#..."],
    "minimise": ["......",
                 "......",
                 "......",
                 "......",
                 ".####.",
                 ".####."],
    "close": ["#....#",
              ".#..#.",
              "..##..",
              "..##..",
              ".#..#.",
              "#....#"],
}
GLYPHS["expand"] = [row[::-1] for row in GLYPHS["collapse"]]


def button(glyph):
    """10 x 10: black frame, light top-left and dark bottom-right bevel, blue face, white glyph."""
    c = Canvas(10, 10, BUTTON_FACE)
    for i in range(10):
        for x, y in ((i, 0), (i, 9), (0, i), (9, i)):
            c.set(x, y, BLACK)
    for i in range(1, 9):
        c.set(i, 1, BUTTON_LIGHT)
        c.set(1, i, BUTTON_LIGHT)
        c.set(i, 8, BUTTON_DARK)
        c.set(8, i, BUTTON_DARK)
    # Where light meets dark, the corner takes the face colour.
    c.set(8, 1, BUTTON_FACE)
    c.set(1, 8, BUTTON_FACE)
    for j, row in enumerate(glyph):
        for i, ch in enumerate(row):
            if ch == "#":
                c.set(2 + i, 2 + j, WHITE)
            elif ch == "+":
                c.set(2 + i, 2 + j, mix(BUTTON_FACE, WHITE, 0.5))
    return c


# --- hand pointer ---------------------------------------------------------------------------------

# 32 x 32, hot spot (5, 0) at the fingertip; '#' black, '.' white, ' ' transparent.
HAND = [
    "     ##",
    "    #..#",
    "    #..#",
    "    #..#",
    "    #..#",
    "    #..###",
    "    #..#..###",
    "    #..#..#..###",
    "    #..#..#..#..#",
    " ## #..#..#..#..#",
    "#..##..#..#..#..#",
    "#...#...........#",
    " #..............#",
    "  #.............#",
    "  #.............#",
    "   #............#",
    "   #...........#",
    "    #..........#",
    "    #.........#",
    "     #........#",
    "     #........#",
    "     ##########",
]


def hand():
    """32 x 32: the hand pointer drawn from `HAND`."""
    c = Canvas(32, 32, (0, 0, 0), 0.0)
    for y, row in enumerate(HAND):
        for x, ch in enumerate(row):
            if ch == "#":
                c.set(x, y, BLACK)
            elif ch == ".":
                c.set(x, y, WHITE)
    return c


# --- window icon ----------------------------------------------------------------------------------

# Geometry of the icon at each size, on whole and half pixels so that edges stay sharp:
# tile corner radius, globe centre and radius, grid line width, band box, globe rim width.
# 16 and 32 are the window's icons; 48, 64 and 128 are for menus and launchers.
ICON_GEOMETRY = {
    16: dict(radius=3.0, globe=(9.5, 7.5, 5.5), line=0.9,
             band=(1.0, 9.0, 11.0, 13.0, 1.0), rim=1.0),
    32: dict(radius=6.0, globe=(19.5, 14.5, 10.5), line=1.0,
             band=(3.0, 18.0, 22.0, 26.0, 2.0), rim=1.2),
    48: dict(radius=9.0, globe=(29.0, 21.5, 15.5), line=1.4,
             band=(4.5, 27.0, 33.0, 39.0, 3.0), rim=1.7),
    64: dict(radius=12.0, globe=(39.0, 29.0, 21.0), line=1.8,
             band=(6.0, 36.0, 44.0, 52.0, 4.0), rim=2.2),
    128: dict(radius=24.0, globe=(78.0, 58.0, 42.0), line=3.4,
              band=(12.0, 72.0, 88.0, 104.0, 8.0), rim=4.2),
}
ICON_SIZES = sorted(ICON_GEOMETRY)


def icon(size):
    """The logo's mark on a rounded tile: the globe with the red band running out from behind
    it."""
    g = ICON_GEOMETRY[size]
    c = Canvas(size, size, (0, 0, 0), 0.0)
    c.fill_sdf(sd_round_rect(0, 0, size, size, g["radius"]), (8, 20, 44))
    c.fill_sdf(sd_round_rect(1, 1, size - 1, size - 1, g["radius"] - 1),
               vertical(LOGO_TOP, LOGO_BOTTOM, 1, size - 1))
    draw_band(c, *g["band"])
    cx, cy, r = g["globe"]
    draw_globe(c, cx, cy, r, line=g["line"], rim=g["rim"])
    return c


def main(out):
    """Writes every picture into the resources folder `out`."""

    def path(*p):
        d = os.path.join(out, *p[:-1])
        os.makedirs(d, exist_ok=True)
        return os.path.join(d, p[-1])

    logo().write_png(path("pictures", "logo.png"))
    nameplate().write_png(path("pictures", "nameplate.png"))
    for name, glyph in GLYPHS.items():
        button(glyph).write_png(path("pictures", name + ".png"))
    hand().write_png(path("pointer", "hand.png"), alpha=True)
    for size in ICON_SIZES:
        icon(size).write_png(path("icon", f"icon{size}.png"), alpha=True)


if __name__ == "__main__":
    main(sys.argv[1])
