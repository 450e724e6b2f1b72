#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""BMP files from an independent writer and reader (Pillow), for the BMP plug-in's tests.

  pillow_bmp.py make <folder>     write 8-bit BMPs with Pillow, each with Pillow's own decoding
                                  beside it (<name>.idx, <name>.pal), and manifest.txt naming them
  pillow_bmp.py decode <folder>   decode every *.bmp in the folder with Pillow into .idx / .pal

.idx: one palette index per pixel, top row first. .pal: 256 entries of blue, green, red, 0; the
entries past the file's colour table are black.
"""
import os
import struct
import sys

from PIL import Image


def palette_bytes(im):
    if im.mode == "L":  # Pillow reads a grey-ramp table as a grey image
        rgb = [v for i in range(256) for v in (i, i, i)]
    else:
        rgb = im.getpalette() or []
    out = bytearray(1024)
    for i in range(min(256, len(rgb) // 3)):
        r, g, b = rgb[3 * i:3 * i + 3]
        out[4 * i:4 * i + 4] = bytes((b, g, r, 0))
    return bytes(out)


def decode(path):
    with Image.open(path) as im:
        im.load()
        if im.mode not in ("P", "L"):
            raise SystemExit(f"{path}: Pillow reads mode {im.mode}, not an indexed image")
        base = os.path.splitext(path)[0]
        with open(base + ".idx", "wb") as f:
            f.write(im.tobytes())
        with open(base + ".pal", "wb") as f:
            f.write(palette_bytes(im))


def make_image(width, height, colours, seed):
    im = Image.new("P", (width, height))
    # Not a grey ramp, so Pillow keeps the palette; each case differs.
    rgb = []
    for i in range(colours):
        rgb += [(i * 37 + seed) % 256, (255 - i * 11) % 256, (i * 5 + 3 * seed + 1) % 256]
    im.putpalette(rgb)
    im.putdata([(x * 7 + y * 13 + seed) % colours for y in range(height) for x in range(width)])
    return im


def flipped_top_down(data):
    """The same picture stored top row first: rows reversed, height negated."""
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width + 3) & ~3
    rows = [data[offset + r * stride:offset + (r + 1) * stride] for r in range(height)]
    out = bytearray(data[:offset]) + b"".join(reversed(rows))
    struct.pack_into("<i", out, 22, -height)
    return bytes(out)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    cases = [  # name, width, height, colours
        ("p256_13x7", 13, 7, 256),
        ("p256_64x3", 64, 3, 256),
        ("p256_1x9", 1, 9, 256),
        ("p16_9x5", 9, 5, 16),
        ("p3_6x4", 6, 4, 3),
    ]
    names = []
    for seed, (name, w, h, colours) in enumerate(cases):
        path = os.path.join(folder, name + ".bmp")
        make_image(w, h, colours, seed + 1).save(path, "BMP")
        names.append(name)
    with open(os.path.join(folder, "p256_13x7.bmp"), "rb") as f:
        top_down = flipped_top_down(f.read())
    with open(os.path.join(folder, "p256_13x7_topdown.bmp"), "wb") as f:
        f.write(top_down)
    names.append("p256_13x7_topdown")
    for name in names:
        decode(os.path.join(folder, name + ".bmp"))
    # The top-down copy must show the same picture to Pillow, or the test data is wrong.
    for ext in (".idx", ".pal"):
        with open(os.path.join(folder, "p256_13x7" + ext), "rb") as a, \
             open(os.path.join(folder, "p256_13x7_topdown" + ext), "rb") as b:
            if a.read() != b.read():
                raise SystemExit("top-down copy decodes differently")
    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("make", "decode"):
        raise SystemExit(__doc__)
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        for name in sorted(os.listdir(sys.argv[2])):
            if name.lower().endswith(".bmp"):
                decode(os.path.join(sys.argv[2], name))


if __name__ == "__main__":
    main()
