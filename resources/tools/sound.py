"""Synthesises the breaking-news alert: a rising four-note bell chime that settles
into a soft chord and fades out naturally over the whole clip.

Usage: python3 sound.py OUTPUT.wav

The file is a plain RIFF WAVE of exactly 802,840 bytes: a 16-byte "fmt " chunk
(PCM, 2 channels, 44,100 Hz, 16 bits) and a "data" chunk of 200,699 frames,
nothing else. Pure arithmetic, no randomness: every run writes the same bytes.
"""

import math
import struct
import sys

RATE = 44100
FRAMES = 200699
CHANNELS = 2
BITS = 16
PEAK_DBFS = -3.0

# Partials of one bell-like note: (frequency ratio, level, decay-time divisor).
# The slightly stretched upper partials give the shimmer of a struck metal bar.
PARTIALS = (
    (1.0, 1.00, 1.0),
    (2.0, 0.42, 1.8),
    (3.01, 0.16, 3.0),
    (4.2, 0.07, 4.5),
    (5.43, 0.03, 6.0),
)


def note_freq(midi):
    """The frequency of a MIDI note number, in Hz."""
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


# (start in seconds, MIDI note, level, decay time constant in seconds, pan -1..1)
C5, E5, G5, C6, G4, C4 = 72, 76, 79, 84, 67, 60
NOTES = (
    # the rising call
    (0.000, G4, 0.70, 0.55, -0.45),
    (0.150, C5, 0.72, 0.60, -0.15),
    (0.300, E5, 0.74, 0.65, 0.15),
    (0.450, G5, 0.80, 0.75, 0.40),
    # the answering chord, held and left to ring out
    (0.700, C4, 0.42, 1.30, -0.20),
    (0.700, G4, 0.34, 1.25, 0.20),
    (0.700, C5, 0.48, 1.20, -0.05),
    (0.712, E5, 0.40, 1.10, 0.25),
    (0.724, C6, 0.36, 0.95, -0.30),
)

ATTACK = 0.008     # seconds: a soft onset, no click
FADE = 1.2         # seconds: the final fade into true silence at the last frame


def synthesise():
    """The notes, each struck as a bell, mixed into a left and a right channel of floats."""
    left = [0.0] * FRAMES
    right = [0.0] * FRAMES
    attack_frames = int(ATTACK * RATE)
    for start, midi, level, tau, pan in NOTES:
        first = int(round(start * RATE))
        f0 = note_freq(midi)
        # Constant-power pan.
        angle = (pan + 1.0) * math.pi / 4.0
        gl, gr = math.cos(angle), math.sin(angle)
        for ratio, amp, div in PARTIALS:
            f = f0 * ratio
            if f > RATE / 2.5:
                continue
            step = 2.0 * math.pi * f / RATE
            decay = math.exp(-1.0 / (tau / div * RATE))
            env = level * amp
            for n in range(FRAMES - first):
                if n < attack_frames:
                    a = 0.5 - 0.5 * math.cos(math.pi * n / attack_frames)
                else:
                    a = 1.0
                v = env * a * math.sin(step * n)
                i = first + n
                left[i] += v * gl
                right[i] += v * gr
                env *= decay
                if env < 1e-6:
                    break
    return left, right


def add_room(left, right):
    """A few early reflections, crossed between the channels, for a little space."""
    taps = ((0.031, 0.22, True), (0.047, 0.18, False), (0.073, 0.12, True), (0.109, 0.08, False),
            (0.151, 0.05, True))
    out_l, out_r = left[:], right[:]
    for delay, gain, cross in taps:
        d = int(delay * RATE)
        src_l, src_r = (right, left) if cross else (left, right)
        for i in range(d, FRAMES):
            out_l[i] += src_l[i - d] * gain
            out_r[i] += src_r[i - d] * gain
    return out_l, out_r


def finish(left, right):
    """Applies the closing fade and scales the peak to PEAK_DBFS; returns 16-bit frames."""
    fade_frames = int(FADE * RATE)
    for k in range(fade_frames):
        i = FRAMES - fade_frames + k
        g = 0.5 + 0.5 * math.cos(math.pi * (k + 1) / fade_frames)
        left[i] *= g
        right[i] *= g
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
    scale = 32767.0 * 10.0 ** (PEAK_DBFS / 20.0) / peak
    data = bytearray()
    for sample_l, sample_r in zip(left, right):
        data += struct.pack("<hh", int(round(sample_l * scale)), int(round(sample_r * scale)))
    return bytes(data)


def wave_bytes(data):
    """The WAVE file of 16-bit frames `data`: the "fmt " chunk and the "data" chunk only."""
    block = CHANNELS * BITS // 8
    fmt = struct.pack("<HHIIHH", 1, CHANNELS, RATE, RATE * block, block, BITS)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main(path):
    """Writes the alert to `path`."""
    left, right = synthesise()
    left, right = add_room(left, right)
    data = finish(left, right)
    assert len(data) == FRAMES * CHANNELS * BITS // 8 == 802796
    out = wave_bytes(data)
    assert len(out) == 802840
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
