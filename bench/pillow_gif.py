#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times Pillow on one animated GIF inside its own process (no interpreter start-up counted):
open + load of every frame of <file>, and save of those frames as an animated GIF to <out>, each
the median of <reps> runs.

  pillow_gif.py <file> <out> <reps>     prints: <read seconds> <write seconds>
"""
import statistics
import sys
import time

from PIL import GifImagePlugin, Image


def main():
    path, out, reps = sys.argv[1], sys.argv[2], int(sys.argv[3])
    # Frames kept as indices, as ours are: one palette for all of them.
    GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY
    reads, writes = [], []
    for _ in range(reps):
        t = time.perf_counter()
        frames = []
        with Image.open(path) as im:
            for k in range(im.n_frames):
                im.seek(k)
                im.load()
                frames.append(im.copy())
        reads.append(time.perf_counter() - t)
        t = time.perf_counter()
        frames[0].save(out, save_all=True, append_images=frames[1:], duration=40, loop=0, optimize=False)
        writes.append(time.perf_counter() - t)
    print(statistics.median(reads), statistics.median(writes))


if __name__ == "__main__":
    main()
