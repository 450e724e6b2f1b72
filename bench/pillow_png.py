#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times Pillow on one PNG inside its own process (no interpreter start-up counted):
open + load of <file>, and save of the loaded image to <out>, each the median of <reps> runs.

  pillow_png.py <file> <out> <reps>     prints: <open+load seconds> <save seconds>
"""
import statistics
import sys
import time

from PIL import Image


def main():
    path, out, reps = sys.argv[1], sys.argv[2], int(sys.argv[3])
    loads, saves = [], []
    for _ in range(reps):
        t = time.perf_counter()
        im = Image.open(path)
        im.load()
        loads.append(time.perf_counter() - t)
        t = time.perf_counter()
        im.save(out, "PNG")
        saves.append(time.perf_counter() - t)
    print(statistics.median(loads), statistics.median(saves))


if __name__ == "__main__":
    main()
