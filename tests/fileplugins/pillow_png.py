#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""PNG files from an independent writer and reader (Pillow), for the PNG plug-in's tests.

  pillow_png.py make <folder>     write indexed PNGs with Pillow, each with what loading it must give
                                  beside it (<name>.idx, <name>.pal), and manifest.txt naming them
  pillow_png.py decode <folder>   decode every *.png in the folder into .idx / .pal
  pillow_png.py resave <in> <out> open a PNG with Pillow and save it again as Pillow does

.idx: one palette index per pixel, top row first. .pal: 256 entries of blue, green, red and
255 - alpha (0 = opaque); entries the file does not give are black and opaque. What a PNG must give:
a palette image its indices and PLTE with tRNS; a grey image its grey levels and the exact ramp of its
depth; any other image its colours numbered in order of first appearance, rows top to bottom.
"""
import os
import struct
import sys
import zlib

from PIL import Image


def chunks(data):
    """The file's chunks as (type, payload), checked: signature, lengths and CRCs."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, out = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        payload = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + payload) != crc:
            raise ValueError(f"bad CRC in {kind}")
        out.append((kind, payload))
        pos += 12 + length
        if kind == b"IEND":
            break
    return out


def header(data):
    for kind, payload in chunks(data):
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", payload)
            return w, h, depth, colour, interlace
    raise ValueError("no IHDR")


def expected(path):
    """(pixels, palette) as the plug-in must load the file, decoded by Pillow and the chunks above."""
    with open(path, "rb") as f:
        data = f.read()
    w, h, depth, colour, _ = header(data)
    found = dict(chunks(data))
    pal = bytearray(1024)
    with Image.open(path) as im:
        im.load()
        if colour == 3:
            if im.mode != "P":
                raise SystemExit(f"{path}: Pillow reads mode {im.mode}")
            pixels = im.tobytes()
            plte, trns = found[b"PLTE"], found.get(b"tRNS", b"")
            for i in range(len(plte) // 3):
                r, g, b = plte[3 * i:3 * i + 3]
                alpha = trns[i] if i < len(trns) else 255
                pal[4 * i:4 * i + 4] = bytes((b, g, r, 255 - alpha))
        elif colour == 0:
            top = (1 << depth) - 1
            grey = im.convert("L").tobytes()  # Pillow spreads every depth over 0..255
            pixels = bytes(v * top // 255 for v in grey)
            key = struct.unpack(">H", found[b"tRNS"])[0] if b"tRNS" in found else None
            for v in range(top + 1):
                g = v * 255 // top
                pal[4 * v:4 * v + 4] = bytes((g, g, g, 255 if v == key else 0))
        else:
            rgba = im.convert("RGBA").tobytes()
            order, pixels = {}, bytearray()
            for i in range(0, len(rgba), 4):
                c = rgba[i:i + 4]
                if c not in order:
                    if len(order) == 256:
                        raise SystemExit(f"{path}: more than 256 colours")
                    order[c] = len(order)
                    pal[4 * order[c]:4 * order[c] + 4] = bytes((c[2], c[1], c[0], 255 - c[3]))
                pixels.append(order[c])
            pixels = bytes(pixels)
    if len(pixels) != w * h:
        raise SystemExit(f"{path}: {len(pixels)} pixels for {w} x {h}")
    return pixels, bytes(pal)


def write_expected(path):
    pixels, pal = expected(path)
    base = os.path.splitext(path)[0]
    with open(base + ".idx", "wb") as f:
        f.write(pixels)
    with open(base + ".pal", "wb") as f:
        f.write(pal)


def pattern(width, height, colours, seed):
    return [(x * 7 + y * 13 + (x ^ y) + seed) % colours for y in range(height) for x in range(width)]


def palette_image(width, height, colours, seed):
    im = Image.new("P", (width, height))
    rgb = []
    for i in range(colours):  # not a grey ramp, every case different
        rgb += [(i * 37 + seed) % 256, (255 - i * 11) % 256, (i * 5 + 3 * seed + 1) % 256]
    im.putpalette(rgb)
    im.putdata(pattern(width, height, colours, seed))
    return im


def make(folder):
    """Pillow's own files: palette depths 1 to 8 (Pillow picks the depth from the palette size), with
    and without tRNS, grey, truecolour and grey with alpha of few colours."""
    os.makedirs(folder, exist_ok=True)
    names = []

    def save(name, im, **options):
        path = os.path.join(folder, name + ".png")
        im.save(path, "PNG", **options)
        write_expected(path)
        names.append(name)

    save("pil_p2_13x7", palette_image(13, 7, 2, 1))
    save("pil_p4_9x5", palette_image(9, 5, 4, 2))
    save("pil_p16_17x3", palette_image(17, 3, 16, 3))
    save("pil_p256_31x9", palette_image(31, 9, 256, 4))
    save("pil_p16_trns_11x6", palette_image(11, 6, 16, 5), transparency=bytes(range(0, 160, 10)))
    save("pil_p256_trns1_8x8", palette_image(8, 8, 256, 6), transparency=7)
    grey = Image.new("L", (19, 4))
    grey.putdata([(x * 13 + y * 50) % 256 for y in range(4) for x in range(19)])
    save("pil_grey8_19x4", grey)
    save("pil_grey8_trns_19x4", grey, transparency=26)
    save("pil_grey1_10x3", grey.point(lambda v: 255 if v > 127 else 0).convert("1"))
    rgb = palette_image(15, 6, 40, 7).convert("RGB")
    save("pil_rgb40_15x6", rgb)
    rgba = palette_image(12, 5, 30, 8).convert("RGBA")
    rgba.putdata([(r, g, b, (r * 3) % 256) for r, g, b, _ in rgba.getdata()])
    save("pil_rgba30_12x5", rgba)
    la = grey.convert("LA")
    la.putdata([(v // 16 * 16, 255 - v // 32 * 32) for v, _ in la.getdata()])
    save("pil_la_19x4", la)
    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


def resave(source, target):
    with Image.open(source) as im:
        im.load()
        options = {}
        if "transparency" in im.info:
            options["transparency"] = im.info["transparency"]
        im.save(target, "PNG", **options)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "resave":
        resave(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "decode":
        for name in sorted(os.listdir(sys.argv[2])):
            if name.lower().endswith(".png"):
                write_expected(os.path.join(sys.argv[2], name))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
