#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times Pillow's quantize of an RGB image to a number of colours (its default for RGB, median cut,
without dithering onto the result) inside its own process, no interpreter start-up counted.

  pillow_reduce.py <rgb file> <width> <height> <colours> <reps> [<out file>]   prints: <seconds>

<rgb file> holds width x height pixels of red, green, blue; <out file>, when given, receives the
result as the same pixels, so its error can be measured as ours is.
"""
import statistics
import sys
import time

from PIL import Image


def main():
    path, w, h, colours, reps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    with open(path, "rb") as f:
        im = Image.frombytes("RGB", (w, h), f.read())
    times = []
    for _ in range(reps):
        t = time.perf_counter()
        out = im.quantize(colors=colours, dither=Image.Dither.NONE)
        out.load()
        times.append(time.perf_counter() - t)
    if len(sys.argv) > 6:
        with open(sys.argv[6], "wb") as f:
            f.write(out.convert("RGB").tobytes())
    print(statistics.median(times))


if __name__ == "__main__":
    main()
