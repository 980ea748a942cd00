"""Tiny deterministic raster toolkit for the ticker's pictures.

Pure Python: an RGBA float canvas, anti-aliased shapes drawn from signed
distances, text masks rasterised by ImageMagick from the DejaVu / Liberation
fonts, and a PNG writer that emits only IHDR, IDAT and IEND (no dates, no
text chunks), so the same inputs always give the same bytes.
"""

import math
import os
import struct
import subprocess
import zlib

FONT_DIRS = (
    "/usr/share/fonts/truetype/dejavu/",
    "/usr/share/fonts/truetype/liberation/",
)


def font_path(name):
    """Full path of a font file from fonts-dejavu-core or fonts-liberation."""
    for d in FONT_DIRS:
        p = os.path.join(d, name)
        if os.path.exists(p):
            return p
    raise SystemExit(f"font {name} not found (install fonts-dejavu-core and fonts-liberation)")


def lerp(a, b, t):
    """The number a `t`th of the way from `a` to `b`."""
    return a + (b - a) * t


def mix(c1, c2, t):
    """The colour a `t`th of the way from `c1` to `c2`."""
    return tuple(lerp(a, b, t) for a, b in zip(c1, c2))


def clamp(v, lo=0.0, hi=1.0):
    """`v`, kept within `lo`..`hi`."""
    return lo if v < lo else hi if v > hi else v


class Canvas:
    """RGBA picture with straight (non-premultiplied) colour in 0..255 and alpha in 0..1."""

    def __init__(self, w, h, colour=(0, 0, 0), alpha=1.0):
        self.w, self.h = w, h
        self.px = [[list(colour) + [alpha] for _ in range(w)] for _ in range(h)]

    def get(self, x, y):
        return self.px[y][x]

    def set(self, x, y, colour, alpha=1.0):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = [float(c) for c in colour] + [alpha]

    def blend(self, x, y, colour, cover):
        """Paints colour over pixel (x, y) with coverage 0..1 (source-over)."""
        if cover <= 0.0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        cover = min(cover, 1.0)
        r, g, b, a = self.px[y][x]
        out_a = cover + a * (1.0 - cover)
        if out_a <= 0.0:
            return
        k = a * (1.0 - cover)
        self.px[y][x] = [
            (colour[0] * cover + r * k) / out_a,
            (colour[1] * cover + g * k) / out_a,
            (colour[2] * cover + b * k) / out_a,
            out_a,
        ]

    def fill_sdf(self, sdf, colour, opacity=1.0, box=None):
        """Fills the region sdf(x, y) <= 0 (pixel centres at +0.5), anti-aliased over one pixel.

        colour may be a function (x, y) -> rgb for gradients."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                d = sdf(x + 0.5, y + 0.5)
                cover = clamp(0.5 - d) * opacity
                if cover > 0.0:
                    c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                    self.blend(x, y, c, cover)

    def fill_sdf_ss(self, sdf, colour, opacity=1.0, n=4, box=None):
        """Like fill_sdf but by n x n supersampling: for shapes whose distance is only a rough
        estimate."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                hits = 0
                for j in range(n):
                    for i in range(n):
                        if sdf(x + (i + 0.5) / n, y + (j + 0.5) / n) <= 0.0:
                            hits += 1
                if hits:
                    c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                    self.blend(x, y, c, hits / (n * n) * opacity)

    def paste_mask(self, mask, mw, mh, ox, oy, colour, opacity=1.0):
        """Paints colour through an 8-bit coverage mask placed with its top-left at (ox, oy)."""
        for j in range(mh):
            for i in range(mw):
                v = mask[j * mw + i]
                if v:
                    c = colour(ox + i + 0.5, oy + j + 0.5) if callable(colour) else colour
                    self.blend(ox + i, oy + j, c, v / 255.0 * opacity)

    def paste(self, other, ox, oy):
        """Paints another canvas over this one with its top-left at (ox, oy)."""
        for j in range(other.h):
            for i in range(other.w):
                r, g, b, a = other.px[j][i]
                self.blend(ox + i, oy + j, (r, g, b), a)

    def write_png(self, path, alpha=False):
        """Writes the canvas as a PNG file: RGBA with `alpha`, else RGB."""
        rows = []
        for y in range(self.h):
            row = bytearray([0])
            for x in range(self.w):
                r, g, b, a = self.px[y][x]
                if alpha:
                    av = int(round(clamp(a) * 255))
                    if av == 0:
                        row += bytes((0, 0, 0, 0))
                    else:
                        row += bytes((q8(r), q8(g), q8(b), av))
                else:
                    # Opaque pictures: flatten over black (they are opaque anyway).
                    row += bytes((q8(r * a), q8(g * a), q8(b * a)))
            rows.append(bytes(row))
        write_png(path, self.w, self.h, b"".join(rows), 6 if alpha else 2)


def q8(v):
    """A colour channel as a byte."""
    return int(clamp(round(v), 0, 255))


def _chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def write_png(path, w, h, raw, colour_type):
    """Writes filtered scanlines (filter byte 0 on each) as an 8-bit PNG with no ancillary
    chunks."""
    ihdr = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) + _chunk(b"IDAT", zlib.compress(raw, 9))
            + _chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# --- text -----------------------------------------------------------------------------------------

def text_mask(text, font, size, kerning=0.0, stretch=None):
    """Rasterises text (white on black, FreeType anti-aliasing) and crops it to its ink.

    Returns (mask bytes, width, height, left offset, top offset) where the offsets
    say where the ink starts relative to the pen origin at the baseline."""
    canvas_w, canvas_h, ox, oy = 400, 120, 20, 80
    cmd = [
        "convert", "-size", f"{canvas_w}x{canvas_h}", "xc:black",
        "-font", font_path(font), "-pointsize", f"{size:g}",
        "-density", "72", "-kerning", f"{kerning:g}",
        "-fill", "white", "-annotate", f"+{ox}+{oy}", text,
        "-depth", "8", "gray:-",
    ]
    raw = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    assert len(raw) == canvas_w * canvas_h
    xs = [i for i in range(canvas_w) if any(raw[j * canvas_w + i] for j in range(canvas_h))]
    ys = [j for j in range(canvas_h) if any(raw[j * canvas_w:(j + 1) * canvas_w])]
    x0, x1, y0, y1 = xs[0], xs[-1] + 1, ys[0], ys[-1] + 1
    mw, mh = x1 - x0, y1 - y0
    mask = bytearray(mw * mh)
    for j in range(mh):
        mask[j * mw:(j + 1) * mw] = raw[(y0 + j) * canvas_w + x0:(y0 + j) * canvas_w + x1]
    return bytes(mask), mw, mh, x0 - ox, y0 - oy


# --- signed distances -----------------------------------------------------------------------------

def sd_circle(cx, cy, r):
    """A disc of radius `r` around (cx, cy)."""
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def sd_ring(cx, cy, r, w):
    """A circle's line of width `w` on radius `r` around (cx, cy)."""
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2.0


def sd_round_rect(x0, y0, x1, y1, rad):
    """A rectangle from (x0, y0) to (x1, y1) with corners rounded to radius `rad`."""
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - rad, (y1 - y0) / 2.0 - rad

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - rad

    return f


def sd_segment(ax, ay, bx, by, w):
    """A line of width `w` from (ax, ay) to (bx, by)."""
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    def f(x, y):
        t = clamp(((x - ax) * dx + (y - ay) * dy) / ll) if ll else 0.0
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - w / 2.0

    return f


def sd_ellipse_line(cx, cy, a, b, w):
    """Outline of an axis-aligned ellipse (first-order distance estimate)."""

    def f(x, y):
        px, py = x - cx, y - cy
        g = (px * px) / (a * a) + (py * py) / (b * b) - 1.0
        gx, gy = 2 * px / (a * a), 2 * py / (b * b)
        n = math.hypot(gx, gy)
        d = abs(g) / n if n > 1e-9 else 1e9
        return d - w / 2.0

    return f


def sd_polygon(pts):
    """Signed distance to a simple polygon (negative inside)."""
    n = len(pts)

    def f(x, y):
        d = float("inf")
        inside = False
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            ll = ex * ex + ey * ey
            t = clamp(((x - ax) * ex + (y - ay) * ey) / ll) if ll else 0.0
            d = min(d, math.hypot(x - ax - t * ex, y - ay - t * ey))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (by - ay):
                inside = not inside
        return -d if inside else d

    return f


def sd_intersect(*fs):
    """Where all the shapes are."""
    return lambda x, y: max(f(x, y) for f in fs)


def sd_union(*fs):
    """Where any of the shapes is."""
    return lambda x, y: min(f(x, y) for f in fs)


def sd_subtract(a, b):
    """Shape `a` less shape `b`."""
    return lambda x, y: max(a(x, y), -b(x, y))
