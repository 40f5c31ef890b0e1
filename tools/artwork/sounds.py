#!/usr/bin/env python3
"""Makes Korvane's alert chime, "cabinbong.wav": two soft bell tones, high then low, a major
third apart, each a struck partial series that dies away, the second starting as the first
fades. The sound is computed from fixed numbers, so the file is the same at every run:

    tools/artwork/sounds.py [--out resources/sounds]
"""
import argparse
import math
import os
import struct
import wave

RATE = 22050          # samples per second, mono, 16 bit
LENGTH = 1.30         # seconds in all
GAP = 0.42            # the second tone starts this long after the first
PEAK = 0.72           # loudest sample, as a share of full scale

# (frequency in Hz, level); the second tone lies a major third below the first.
TONES = [(880.0, 1.0), (698.46, 0.95)]
# A bell's partials: (multiple of the fundamental, level, decay time in seconds).
PARTIALS = [(1.0, 1.0, 0.42), (2.0, 0.28, 0.20), (3.01, 0.10, 0.12), (4.16, 0.05, 0.08)]
ATTACK = 0.006        # seconds from silence to the strike's full level
FADE = 0.08           # the last seconds ease out to silence


def tone(t, frequency):
    if t < 0.0:
        return 0.0
    attack = min(1.0, t / ATTACK)
    return attack * sum(level * math.exp(-t / decay) * math.sin(2.0 * math.pi * frequency * multiple * t)
                        for multiple, level, decay in PARTIALS)


def chime():
    count = int(RATE * LENGTH)
    samples = []
    for i in range(count):
        t = i / RATE
        value = sum(level * tone(t - n * GAP, frequency) for n, (frequency, level) in enumerate(TONES))
        remaining = LENGTH - t
        if remaining < FADE:
            value *= remaining / FADE
        samples.append(value)
    scale = PEAK / max(abs(v) for v in samples)
    return [int(round(v * scale * 32767)) for v in samples]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..", "resources", "sounds"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, "cabinbong.wav")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", s) for s in chime()))
    print("wrote", os.path.normpath(path))


if __name__ == "__main__":
    main()
