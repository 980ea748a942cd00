"""Draws the ticker's pictures: logo, name plate, window buttons, hand pointer, icons.

Each picture of the bar and the pointer is drawn twice: at its own size for ordinary screens,
and at twice that size, NAME@2x.png, for screens of two device pixels to the logical pixel.
The double-size pictures are drawn at their own resolution (finer edges, text rasterised at
twice the size, smooth glyphs and outlines), never enlarged from the small ones.

Usage: python3 pictures.py RESOURCES_FOLDER
Deterministic: with the same fonts and ImageMagick the bytes are the same on every run.
"""

import math
import os
import sys

# raster.py lies beside this script, whose folder Python searches first.
from raster import (Canvas, clamp, mix, sd_circle, sd_ellipse_line, sd_intersect, sd_polygon,
                    sd_ring, sd_round_rect, sd_segment, sd_subtract, sd_union, text_mask)

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
NAVY = (15, 32, 63)          # headline band
MID_BLUE = (20, 56, 104)     # description band
RED_TOP, RED_BOTTOM = (226, 48, 58), (176, 20, 32)

BOLD_CONDENSED = "DejaVuSansCondensed-Bold.ttf"
CONDENSED = "DejaVuSansCondensed.ttf"


def draw_text(c, text, font, size, x, y, colour, kerning=0.0, shadow=None, anchor="left",
              shadow_offset=1):
    """Draws text with the top-left of its ink at (x, y), or its ink centred on x; a shadow
    lies `shadow_offset` pixels right of and below it."""
    mask, mw, mh, _, _ = text_mask(text, font, size, kerning)
    if anchor == "centre":
        x = int(round(x - mw / 2.0))
    if shadow:
        c.paste_mask(mask, mw, mh, x + shadow_offset, y + shadow_offset, shadow[0], shadow[1])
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

def draw_globe(c, cx, cy, r, line=1.0, grid_opacity=0.75, rim=1.2, inset=0.6):
    """The product mark: a globe with meridians and parallels, lit from the upper left; the
    grid stops `inset` pixels inside the globe's edge."""

    def shade(x, y):
        t = clamp(math.hypot(x - (cx - r * 0.45), y - (cy - r * 0.5)) / (r * 1.7))
        return mix((132, 190, 250), (28, 84, 170), t)

    c.fill_sdf(sd_circle(cx, cy, r), shade)
    inside = sd_circle(cx, cy, r - inset)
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


def logo(s=1):
    """67 x 45, times `s`. The top-left 40 x 10 pixels lie under the window buttons and stay
    plain; the two rightmost columns lie under the headline band."""
    c = Canvas(67 * s, 45 * s)
    c.fill_sdf(lambda x, y: -1.0, vertical(LOGO_TOP, LOGO_BOTTOM, 0.5 * s, 44.5 * s))
    draw_band(c, 3 * s, 13 * s, 54 * s, 23 * s, 2.5 * s)
    draw_globe(c, 53.0 * s, 12.0 * s, 10.0 * s, line=1.0 * s, rim=1.2 * s, inset=0.6 * s)
    draw_text(c, "NEWS", BOLD_CONDENSED, 9 * s, 20.5 * s, 15 * s, WHITE, kerning=1 * s,
              anchor="centre")
    draw_text(c, "VORNIC", BOLD_CONDENSED, 15 * s, 33 * s, 28 * s, WHITE,
              shadow=((0, 10, 30), 0.45), anchor="centre", shadow_offset=s)
    return c


def nameplate(s=1):
    """65 x 22, times `s`: the maker's name on a small dark plate, on the description band's
    blue."""
    c = Canvas(65 * s, 22 * s, MID_BLUE)
    c.fill_sdf(sd_round_rect(0.5 * s, 1.5 * s, 64.5 * s, 20.5 * s, 3.5 * s), (110, 140, 190))
    c.fill_sdf(sd_round_rect(1.5 * s, 2.5 * s, 63.5 * s, 19.5 * s, 2.5 * s),
               vertical((24, 44, 80), (10, 22, 44), 2.5 * s, 19.5 * s))
    draw_words(c, [("Vornic", BOLD_CONDENSED, 10 * s, WHITE, 3 * s),
                   ("News", CONDENSED, 10 * s, (170, 205, 245), 0)], 32.5 * s, 15 * s)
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


# The glyphs again as shapes on the face, in the face's own pixels (0..6 each way) of the
# small button, for the double-size button: arrows with true diagonals, a cross of two strokes.
def _arrow(tip_x, base_x):
    """An arrow across the face: its head's tip at (tip_x, 3), its head's base at base_x."""
    return sd_union(sd_polygon([(tip_x, 3.0), (base_x, -0.2), (base_x, 6.2)]),
                    sd_polygon([(base_x, 2.0), (6.0 - tip_x, 2.0), (6.0 - tip_x, 4.0),
                                (base_x, 4.0)]))


GLYPH_SHAPES = {
    "collapse": _arrow(0.0, 3.2),
    "expand": _arrow(6.0, 2.8),
    "minimise": sd_round_rect(1.0, 4.0, 5.0, 6.0, 0.25),
    "close": sd_union(sd_segment(0.6, 0.6, 5.4, 5.4, 1.45), sd_segment(5.4, 0.6, 0.6, 5.4, 1.45)),
}


def button_2x(name):
    """20 x 20, the button of `name` for a double-density screen: the black frame and the two
    bevels each two pixels wide, the bevels meeting on a diagonal, and the glyph drawn from
    its shape, anti-aliased."""
    c = Canvas(20, 20, BLACK)
    for y in range(2, 18):
        for x in range(2, 18):
            light = x < 4 or y < 4  # in the top or the left bevel
            dark = x >= 16 or y >= 16  # in the bottom or the right bevel
            if not light and not dark:
                colour = BUTTON_FACE
            elif light != dark:
                colour = BUTTON_LIGHT if light else BUTTON_DARK
            else:
                # Where the bevels cross, light above the diagonal from the top-right to
                # the bottom-left corner and dark below it; the pixels on it take the
                # face's colour, as on the small button.
                side = x + y - 19
                colour = BUTTON_LIGHT if side < 0 else BUTTON_DARK if side > 0 else BUTTON_FACE
            c.set(x, y, colour)
    shape = GLYPH_SHAPES[name]
    c.fill_sdf_ss(lambda x, y: shape(x / 2.0 - 2.0, y / 2.0 - 2.0), WHITE, n=8,
                  box=(4, 4, 16, 16))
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


# The hand again as shapes, in the small pointer's pixels, for the double-size pointer: the
# outline of the whole hand, and the lines that part the fingers and the thumb inside it.
HAND_OUTLINE = sd_union(
    sd_round_rect(4.0, 0.0, 8.0, 12.5, 2.0),   # the pointing finger; its tip is the hot spot
    sd_round_rect(7.0, 5.0, 11.0, 12.5, 1.6),
    sd_round_rect(10.0, 6.0, 14.0, 12.5, 1.6),
    sd_round_rect(13.0, 7.0, 17.0, 13.0, 1.6),
    sd_polygon([(4.0, 11.0), (17.0, 11.0), (17.0, 16.5), (15.0, 19.5), (15.0, 22.0),
                (5.0, 22.0), (5.0, 19.5), (2.2, 14.0)]),
    sd_segment(1.8, 10.9, 4.8, 15.0, 3.6),   # the thumb
)
HAND_PARTINGS = [
    sd_segment(7.5, 6.0, 7.5, 11.0, 1.0),
    sd_segment(10.5, 7.0, 10.5, 11.0, 1.0),
    sd_segment(13.5, 8.0, 13.5, 11.0, 1.0),
    sd_segment(4.5, 9.6, 4.5, 11.6, 1.0),
]


def hand_2x():
    """64 x 64: the hand pointer for a double-density screen, its outline one small pixel
    (two of its own) wide and rounded, the fingertip at the same place as the small hand's,
    (10, 0) here."""
    c = Canvas(64, 64, (0, 0, 0), 0.0)

    def at(f):
        return lambda x, y: f(x / 2.0, y / 2.0)

    c.fill_sdf_ss(at(HAND_OUTLINE), BLACK, n=4, box=(0, 0, 40, 48))
    c.fill_sdf_ss(at(lambda x, y: HAND_OUTLINE(x, y) + 1.0), WHITE, n=4, box=(0, 0, 40, 48))
    for parting in HAND_PARTINGS:
        c.fill_sdf_ss(at(sd_subtract(parting, lambda x, y: -HAND_OUTLINE(x, y) - 1.0)), BLACK,
                      n=4, box=(0, 0, 40, 48))
    return c


# --- window icon ----------------------------------------------------------------------------------

# Geometry of the icon at each size, on whole and half pixels so that edges stay sharp:
# tile corner radius, globe centre and radius, grid line width, band box, globe rim width.
# 16 and 32 are the window's icons; 48, 64 and 128 are for menus and launchers; 256 is the
# largest picture of the Windows icon file (Explorer's large views).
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
    256: dict(radius=48.0, globe=(156.0, 116.0, 84.0), line=6.8,
              band=(24.0, 144.0, 176.0, 208.0, 16.0), rim=8.4),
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
    logo(2).write_png(path("pictures", "logo@2x.png"))
    nameplate().write_png(path("pictures", "nameplate.png"))
    nameplate(2).write_png(path("pictures", "nameplate@2x.png"))
    for name, glyph in GLYPHS.items():
        button(glyph).write_png(path("pictures", name + ".png"))
        button_2x(name).write_png(path("pictures", name + "@2x.png"))
    hand().write_png(path("pointer", "hand.png"), alpha=True)
    hand_2x().write_png(path("pointer", "hand@2x.png"), alpha=True)
    for size in ICON_SIZES:
        icon(size).write_png(path("icon", f"icon{size}.png"), alpha=True)


if __name__ == "__main__":
    main(sys.argv[1])
