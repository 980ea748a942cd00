"""Checks the generated resources: picture sizes and the alert sound's exact layout.

Usage: python3 check.py RESOURCES_FOLDER   (exits non-zero on the first mismatch)
"""

import os
import struct
import sys

PICTURES = {
    "pictures/logo.png": (67, 45),
    "pictures/nameplate.png": (65, 22),
    "pictures/collapse.png": (10, 10),
    "pictures/expand.png": (10, 10),
    "pictures/minimise.png": (10, 10),
    "pictures/close.png": (10, 10),
    "pointer/hand.png": (32, 32),
    "icon/icon16.png": (16, 16),
    "icon/icon32.png": (32, 32),
    "icon/icon48.png": (48, 48),
    "icon/icon64.png": (64, 64),
    "icon/icon128.png": (128, 128),
}

WAVE_HEADER = (b"RIFF" + struct.pack("<I", 802832) + b"WAVE"
               + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16)
               + b"data" + struct.pack("<I", 802796))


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
