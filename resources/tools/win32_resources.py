"""Makes the Windows program's resource files from the ticker's pictures, at build time.

From the same PNG pictures as the Linux program's resources, it writes into OUT_FOLDER:
  * vornic-ticker.ico  the window and program icon, 16, 32, 48 and 256 pixels (the first
                       three as 32-bit bitmaps with their masks, the largest as PNG, as
                       Windows keeps large icons);
  * hand.cur, hand@2x.cur  the pointing hand at 32 and 64 pixels, its hot spot on the
                       fingertip ((5, 0) and (10, 0));
  * NAME.bmp, NAME@2x.bmp  the bar's pictures as 24-bit bitmaps, for BITMAP resources.
The same pictures always give the same bytes.

Usage: python3 win32_resources.py RESOURCES_FOLDER OUT_FOLDER
"""

import os
import struct
import sys
import zlib

ICON_SIZES = (16, 32, 48, 256)
PICTURES = ("logo", "nameplate", "collapse", "expand", "minimise", "close")
HAND_HOT_SPOT = (5, 0)  # the fingertip, in the small pointer's pixels
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class PngError(ValueError):
    """A PNG file this tool does not read."""


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """(width, height, rows): a PNG file of 8-bit RGB or RGBA, not interlaced, as rows of
    RGBA bytes, top row first."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != PNG_SIGNATURE:
        raise PngError(f"{path}: not a PNG file")
    at, idat, header = 8, b"", None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if header is None:
        raise PngError(f"{path}: no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace:
        raise PngError(f"{path}: only 8-bit RGB or RGBA pictures without interlacing are read "
                       f"(depth {depth}, colour type {colour_type}, interlace {interlace})")
    channels = 4 if colour_type == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    if len(raw) != height * (stride + 1):
        raise PngError(f"{path}: {len(raw)} bytes of pixels, expected {height * (stride + 1)}")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, upper_left)) & 0xFF
            elif kind != 0:
                raise PngError(f"{path}: row {y} has the unknown filter {kind}")
        previous = line
        if channels == 3:
            rgba = bytearray(width * 4)
            rgba[0::4], rgba[1::4], rgba[2::4] = line[0::3], line[1::3], line[2::3]
            rgba[3::4] = b"\xff" * width
            line = rgba
        rows.append(bytes(line))
    return width, height, rows


def bmp(width, height, rows):
    """A 24-bit bitmap file (bottom row first, rows padded to four bytes)."""
    pad = (-width * 3) % 4
    pixels = bytearray()
    for row in reversed(rows):
        bgr = bytearray(width * 3)
        bgr[0::3], bgr[1::3], bgr[2::3] = row[2::4], row[1::4], row[0::4]
        pixels += bgr + b"\0" * pad
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + bytes(pixels)


def icon_image(width, height, rows):
    """One picture of an icon or cursor file: a 32-bit bitmap with alpha, bottom row first,
    followed by its mask (a pixel is masked where it is fully transparent)."""
    colour = bytearray()
    for row in reversed(rows):
        bgra = bytearray(width * 4)
        bgra[0::4], bgra[1::4], bgra[2::4], bgra[3::4] = row[2::4], row[1::4], row[0::4], row[3::4]
        colour += bgra
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x in range(width):
            if row[4 * x + 3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    info = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0,
                       len(colour) + len(mask), 0, 0, 0, 0)
    return info + bytes(colour) + bytes(mask)


def icon_file(images, kind=1):
    """An icon (`kind` 1) or cursor (`kind` 2) file of `images`: (width, height, data,
    (planes or hot x, bit count or hot y))."""
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for width, height, data, (field1, field2) in images:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, field1, field2,
                           len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data, _ in images)


def write(path, data):
    """Writes `data` to `path` only when it differs from what is there (the build's steps
    after this one then see no change)."""
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path + ".new", "wb") as f:
        f.write(data)
    os.replace(path + ".new", path)


def main(res, out):
    """Writes the Windows resource files for the resources folder `res` into `out`."""
    os.makedirs(out, exist_ok=True)
    images = []
    for size in ICON_SIZES:
        path = os.path.join(res, "icon", f"icon{size}.png")
        width, height, rows = read_png(path)
        if (width, height) != (size, size):
            raise PngError(f"{path}: {width}x{height}, expected {size}x{size}")
        if size >= 256:
            with open(path, "rb") as f:
                data = f.read()
        else:
            data = icon_image(width, height, rows)
        images.append((width, height, data, (1, 32)))
    write(os.path.join(out, "vornic-ticker.ico"), icon_file(images))

    for suffix, scale in (("", 1), ("@2x", 2)):
        width, height, rows = read_png(os.path.join(res, "pointer", f"hand{suffix}.png"))
        hot = (HAND_HOT_SPOT[0] * scale, HAND_HOT_SPOT[1] * scale)
        write(os.path.join(out, f"hand{suffix}.cur"),
              icon_file([(width, height, icon_image(width, height, rows), hot)], kind=2))
        for name in PICTURES:
            width, height, rows = read_png(os.path.join(res, "pictures", f"{name}{suffix}.png"))
            write(os.path.join(out, f"{name}{suffix}.bmp"), bmp(width, height, rows))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    try:
        main(sys.argv[1], sys.argv[2])
    except (OSError, PngError) as error:
        sys.exit(f"win32_resources: {error}")
