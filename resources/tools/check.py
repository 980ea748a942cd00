"""Checks the generated resources: picture sizes, double-size pictures that were drawn rather
than enlarged, and the alert sound's exact layout.

Usage: python3 check.py RESOURCES_FOLDER   (exits non-zero on the first mismatch)
"""

import os
import struct
import sys
import zlib

# The bar's pictures and the pointer, each also at twice the size (NAME@2x.png).
SCALED = {
    "pictures/logo": (67, 45),
    "pictures/nameplate": (65, 22),
    "pictures/collapse": (10, 10),
    "pictures/expand": (10, 10),
    "pictures/minimise": (10, 10),
    "pictures/close": (10, 10),
    "pointer/hand": (32, 32),
}
PICTURES = {
    **{f"{name}.png": (w, h) for name, (w, h) in SCALED.items()},
    **{f"{name}@2x.png": (2 * w, 2 * h) for name, (w, h) in SCALED.items()},
    "icon/icon16.png": (16, 16),
    "icon/icon32.png": (32, 32),
    "icon/icon48.png": (48, 48),
    "icon/icon64.png": (64, 64),
    "icon/icon128.png": (128, 128),
    "icon/icon256.png": (256, 256),
}

WAVE_HEADER = (b"RIFF" + struct.pack("<I", 802832) + b"WAVE"
               + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16)
               + b"data" + struct.pack("<I", 802796))


def png_rows(path):
    """The rows of pixels of a PNG file as the tools write it (8 bits a channel, one IDAT
    chunk, no filtering), as bytes objects."""
    with open(path, "rb") as f:
        data = f.read()
    width, height, _, colour_type = struct.unpack(">IIBB", data[16:26])
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * (4 if colour_type == 6 else 3)
    return [raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)] for y in range(height)]


def doubled(rows, channels):
    """`rows` enlarged to twice the size, each pixel repeated as a square of four."""
    out = []
    for row in rows:
        wide = b"".join(row[i:i + channels] * 2 for i in range(0, len(row), channels))
        out += [wide, wide]
    return out


def main(res):
    """Checks the resources under `res`; exits with a message at the first mismatch."""
    for name, size in PICTURES.items():
        with open(os.path.join(res, name), "rb") as f:
            head = f.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
            sys.exit(f"{name}: not a PNG")
        got = struct.unpack(">II", head[16:24])
        if got != size:
            sys.exit(f"{name}: {got[0]}x{got[1]}, expected {size[0]}x{size[1]}")
    for name in SCALED:
        small = png_rows(os.path.join(res, f"{name}.png"))
        channels = len(small[0]) // SCALED[name][0]
        if png_rows(os.path.join(res, f"{name}@2x.png")) == doubled(small, channels):
            sys.exit(f"{name}@2x.png: the small picture enlarged, not drawn at its own size")
    path = os.path.join(res, "sounds", "breakingnews.wav")
    with open(path, "rb") as f:
        wav = f.read()
    if len(wav) != 802840:
        sys.exit(f"breakingnews.wav: {len(wav)} bytes, expected 802840")
    if wav[:44] != WAVE_HEADER:
        sys.exit(f"breakingnews.wav: unexpected header {wav[:44].hex()}")
    print(f"resources: {len(PICTURES)} pictures and the alert sound check out")


if __name__ == "__main__":
    main(sys.argv[1])
