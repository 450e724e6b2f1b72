#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reduction to 256 colours: ZUBO's quantiser beside Pillow's quantize (median cut, fast octree, no
dithering) and ImageMagick's `convert -colors 256 +dither`, on two images made here the same way on
every run: a photograph-like 1024 x 1024 picture (soft shapes, gradients, grain) and pixel art with
anti-aliased edges (flat shapes drawn at four times the size and scaled down).

  quality.py BENCH_QUANTISE [SCRATCH]

Prints the quality table (mean OKLab error over the image and over its worst 1 % of pixels, lower is
better; seconds to reduce the 1024 x 1024 photograph) and bench/run's rows: ZUBO's error beside the
lowest of the others, and ZUBO's time beside Pillow's median cut. The errors are measured by
BENCH_QUANTISE (bench_quantise.cpp), the times inside each program (ImageMagick's as its process).
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFilter

SIZE = 1024
REPS = int(os.environ.get("BENCH_REPS", "5"))


def photograph():
    """Soft overlapping shapes on a two-way gradient, with grain: many colours, smooth ramps."""
    rnd = random.Random(1024)
    base = Image.linear_gradient("L").resize((SIZE, SIZE))
    other = base.rotate(90)
    im = Image.merge("RGB", (base, other, base.rotate(45)))
    shapes = Image.new("RGB", (SIZE, SIZE))
    d = ImageDraw.Draw(shapes)
    for _ in range(60):
        x, y, r = rnd.randrange(SIZE), rnd.randrange(SIZE), rnd.randrange(40, 260)
        colour = tuple(rnd.randrange(256) for _ in range(3))
        d.ellipse((x - r, y - r, x + r, y + r), fill=colour)
    shapes = shapes.filter(ImageFilter.GaussianBlur(24))
    im = Image.blend(im, shapes, 0.7)
    grain = Image.frombytes("RGB", (SIZE, SIZE), rnd.randbytes(SIZE * SIZE * 3))
    im = Image.blend(im, grain, 0.06)
    # Sharp detail too: a few hard-edged objects, as a photograph of things has.
    d = ImageDraw.Draw(im)
    for _ in range(12):
        x, y, r = rnd.randrange(SIZE), rnd.randrange(SIZE), rnd.randrange(10, 60)
        d.rectangle((x, y, x + r, y + 2 * r), fill=tuple(rnd.randrange(256) for _ in range(3)))
    return im


def pixel_art():
    """Flat colours from a small palette, edges anti-aliased by drawing at 4x and scaling down."""
    rnd = random.Random(8)
    palette = [tuple(rnd.randrange(256) for _ in range(3)) for _ in range(24)]
    big = Image.new("RGB", (SIZE * 4, SIZE * 4), palette[0])
    d = ImageDraw.Draw(big)
    for _ in range(220):
        x, y = rnd.randrange(SIZE * 4), rnd.randrange(SIZE * 4)
        r = rnd.randrange(40, 500)
        colour = rnd.choice(palette)
        kind = rnd.randrange(3)
        if kind == 0:
            d.ellipse((x - r, y - r, x + r, y + r), fill=colour)
        elif kind == 1:
            d.polygon([(x, y - r), (x + r, y + r), (x - r, y + r // 2)], fill=colour)
        else:
            d.line((x - r, y - r, x + r, y + r // 3), fill=colour, width=rnd.randrange(8, 40))
    return big.resize((SIZE, SIZE), Image.Resampling.BOX)


def rgba_bytes(im):
    return im.convert("RGBA").tobytes()


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    tool = sys.argv[1]
    scratch = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="zubo-quality-")
    os.makedirs(scratch, exist_ok=True)
    convert = shutil.which("convert")
    rows = []
    results = {}
    for name, make in (("photograph", photograph), ("pixel art", pixel_art)):
        im = make()
        original = os.path.join(scratch, "original.rgba")
        with open(original, "wb") as f:
            f.write(rgba_bytes(im))

        def error(result):
            path = os.path.join(scratch, "result.rgba")
            with open(path, "wb") as f:
                f.write(rgba_bytes(result))
            out = subprocess.run([tool, "error", original, path, str(SIZE), str(SIZE)], check=True,
                                 capture_output=True, text=True).stdout.split()
            return float(out[0]), float(out[1])

        reduced = os.path.join(scratch, "zubo.rgba")
        secs = float(subprocess.run([tool, "reduce", original, str(SIZE), str(SIZE), "256", "none", str(REPS),
                                     reduced], check=True, capture_output=True, text=True).stdout)
        with open(reduced, "rb") as f:
            zubo = Image.frombytes("RGBA", (SIZE, SIZE), f.read())
        results[(name, "ZUBO (libimagequant)")] = error(zubo) + (secs,)

        for label, method in (("Pillow median cut", Image.Quantize.MEDIANCUT),
                              ("Pillow fast octree", Image.Quantize.FASTOCTREE)):
            times = []
            for _ in range(REPS):
                t = time.perf_counter()
                out = im.quantize(256, method=method, dither=Image.Dither.NONE)
                out.load()
                times.append(time.perf_counter() - t)
            results[(name, label)] = error(out.convert("RGB")) + (statistics.median(times),)

        if convert:
            src = os.path.join(scratch, "original.png")
            dst = os.path.join(scratch, "magick.png")
            im.save(src)
            times = []
            for _ in range(max(1, REPS // 2)):
                t = time.perf_counter()
                subprocess.run([convert, src, "-colors", "256", "+dither", dst], check=True)
                times.append(time.perf_counter() - t)
            with Image.open(dst) as out:
                results[(name, "ImageMagick -colors 256")] = error(out.convert("RGB")) + (statistics.median(times),)

    print("| image | quantiser | mean OKLab error | worst 1 % (mean) | seconds (process for ImageMagick) |")
    print("|---|---|---|---|---|")
    for (name, label), (mean, worst, secs) in results.items():
        print(f"| {name} | {label} | {mean:.5f} | {worst:.5f} | {secs:.3f} |")
    print()

    status = 0
    for name in ("photograph", "pixel art"):
        ours = results[(name, "ZUBO (libimagequant)")]
        others = [v for (n, label), v in results.items() if n == name and not label.startswith("ZUBO")]
        for i, what in ((0, "mean"), (1, "worst 1%")):
            best = min(v[i] for v in others)
            ok = ours[i] < best
            status |= not ok
            rows.append(f"ROW\tquantise 256, {name}: OKLab error ({what})\t{ours[i]:.5f}\t{best:.5f}\t"
                        f"{ours[i] / best:.2f}\t< best of others\t{'ok' if ok else 'MISSED'}")
    ours = results[("photograph", "ZUBO (libimagequant)")][2]
    pillow = results[("photograph", "Pillow median cut")][2]
    ok = ours <= pillow
    status |= not ok
    rows.append(f"ROW\tquantise 1024^2 photograph to 256 (s)\t{ours:.4f}\t{pillow:.4f}\t{ours / pillow:.2f}\t"
                f"<= Pillow median cut\t{'ok' if ok else 'MISSED'}")
    print("\n".join(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
