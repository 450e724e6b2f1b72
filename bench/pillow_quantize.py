#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times Pillow's quantize onto a given palette inside its own process (no interpreter start-up
counted), without dithering, as a paste maps its colours.

  pillow_quantize.py <rgb file> <width> <height> <palette file> <reps>   prints: <seconds>

<rgb file> holds width x height pixels of red, green, blue; <palette file> 256 entries of the same.
"""
import statistics
import sys
import time

from PIL import Image


def main():
    path, w, h, pal, reps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
    with open(path, "rb") as f:
        im = Image.frombytes("RGB", (w, h), f.read())
    palette = Image.new("P", (1, 1))
    with open(pal, "rb") as f:
        palette.putpalette(f.read())
    times = []
    for _ in range(reps):
        t = time.perf_counter()
        out = im.quantize(palette=palette, dither=Image.Dither.NONE)
        out.load()
        times.append(time.perf_counter() - t)
    print(statistics.median(times))


if __name__ == "__main__":
    main()
