#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times Pillow reading one image inside its own process (no interpreter start-up counted):
open + load + copy of <file>, so that the pixels end in memory the image owns, the median of
<reps> runs.

  pillow_read.py <file> <reps>     prints: <seconds>
"""
import statistics
import sys
import time

from PIL import Image


def main():
    path, reps = sys.argv[1], int(sys.argv[2])
    times = []
    for _ in range(reps + 1):  # the first, untimed, warms the file and the library
        t = time.perf_counter()
        with Image.open(path) as im:
            im.load()
            owned = im.copy()
        times.append(time.perf_counter() - t)
        del owned
    print(statistics.median(times[1:]))


if __name__ == "__main__":
    main()
