#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""GIF files from independent writers and readers (Pillow; ImageMagick and gifsicle through the
committed files of fixtures/gif, and as readers through their programs), for the GIF plug-in's tests.

  pillow_gif.py make <folder>          write animated GIFs with Pillow, and for them and every file of
                                       fixtures/gif what loading it must give (<name>.rgba, <name>.info);
                                       manifest.txt lists "<gif> <expected prefix>", or "reduced <gif>
                                       <expected prefix>" for frames of more than 256 colours
  pillow_gif.py decode <gif> <prefix>  read a GIF with Pillow frame by frame, as indices: <prefix>.idx
                                       (every frame's indices, one after another), <prefix>.pal (768
                                       bytes), <prefix>.info
  pillow_gif.py magick <gif> <prefix>  read a GIF with ImageMagick (identify -verbose, convert
                                       -coalesce): <prefix>.rgba (every frame composed, as RGBA),
                                       <prefix>.pal (each frame's colormap, 768 bytes a frame),
                                       <prefix>.info "<w> <h> <frames> <iterations or -1> <delay ms>...
                                       <disposal>..." (iterations as ImageMagick counts them)
  pillow_gif.py gifsicle <gif> <prefix>
                                       read a GIF with gifsicle (--color-info; --explode into one file
                                       per frame, each read by Pillow as RGBA, since gifsicle writes
                                       only the colours a frame uses): <prefix>.rgba, <prefix>.pal (the
                                       global colour table, 768 bytes), <prefix>.info "<w> <h>
                                       <frames> <loop or -1> <delay ms>... <disposal>...
                                       <transparent index or -1>..."

What a GIF must load as: its frames, each composed by Pillow, in cells of the screen's size laid out
row by row, ceil(sqrt(n)) to a row, as RGBA with every transparent pixel 0, 0, 0, 0 (.rgba); .info
holds "<screen width> <screen height> <frames> <loop or -1> <delay ms>...".
"""
import math
import os
import re
import subprocess
import sys
import tempfile

from PIL import GifImagePlugin, Image

here = os.path.dirname(os.path.abspath(__file__))


def pattern(width, height, colours, seed):
    return bytes((x * 3 + y * 5 + seed * 7 + (x * y) % 3) % colours for y in range(height) for x in range(width))


def palette(colours, seed):
    out = []
    for i in range(256):
        out += [(i * 37 + seed * 11) % 256, (i * 91 + 5) % 256, (255 - i * 13 + seed) % 256] if i < colours else [0, 0, 0]
    return out


def frame(width, height, colours, seed, pal_seed=0):
    im = Image.frombytes("P", (width, height), pattern(width, height, colours, seed))
    im.putpalette(palette(colours, pal_seed))
    return im


def expected(path, prefix):
    """Pillow's composition of every frame, in the sheet's layout."""
    with Image.open(path) as im:
        n = getattr(im, "n_frames", 1)
        w, h = im.size
        loop = im.info.get("loop", -1)
        frames, delays = [], []
        for k in range(n):
            im.seek(k)
            delays.append(im.info.get("duration", 0))
            frames.append(im.convert("RGBA"))
    columns = math.ceil(math.sqrt(n))
    rows = (n + columns - 1) // columns
    sheet = Image.new("RGBA", (columns * w, rows * h), (0, 0, 0, 0))
    for k, f in enumerate(frames):
        sheet.paste(f, ((k % columns) * w, (k // columns) * h))
    data = bytearray(sheet.tobytes())
    for i in range(0, len(data), 4):
        if data[i + 3] == 0:
            data[i:i + 4] = b"\0\0\0\0"
    # Cells no frame fills stay empty: compared only where a frame lies.
    with open(prefix + ".rgba", "wb") as f:
        f.write(data)
    with open(prefix + ".info", "w") as f:
        f.write(" ".join(str(v) for v in [w, h, n, loop if n > 1 else -1] + delays) + "\n")


def make(folder):
    os.makedirs(folder, exist_ok=True)
    lines = []

    def save(name, frames, **options):
        path = os.path.join(folder, name + ".gif")
        frames[0].save(path, save_all=len(frames) > 1, append_images=frames[1:], **options)
        expected(path, os.path.join(folder, name))
        lines.append(f"{path} {os.path.join(folder, name)}")

    # Whole frames over a transparent entry, cleared to the background between them, looping forever.
    save("pil_transparent_loop", [frame(9, 6, 16, s) for s in range(4)], duration=[100, 50, 200, 70],
         loop=0, transparency=3, disposal=2, optimize=False)
    # Frames with palettes of their own (local colour tables), played three more times.
    save("pil_local_tables", [frame(8, 5, 12, s, pal_seed=s) for s in range(3)], duration=[40, 80, 120],
         loop=3)
    # Frames that change only part of the picture: Pillow writes the changed rectangle alone.
    base = frame(11, 7, 8, 0)
    steps = [base]
    for s in range(1, 5):
        im = base.copy()
        im.paste(frame(3, 2, 8, s), (s, s))
        steps.append(im)
    save("pil_partial", steps, duration=30, disposal=1)
    save("pil_static", [frame(13, 4, 16, 2)])
    # All 256 entries drawn by a whole first frame, then a frame with a transparent index over it: the
    # picture shows through, so the palette needs no entry of its own for transparency.
    full = Image.frombytes("P", (16, 16), bytes(range(256)))
    full.putpalette(palette(256, 4))
    over = full.copy()
    over.paste(frame(5, 4, 256, 3, 4), (2, 3))
    over.info["transparency"] = 5
    save("pil_256_colours_transparent_later", [full, over], duration=60, loop=0, optimize=False)

    # Frames with 256-colour local tables of their own, no two colours alike: more than one palette
    # holds, so the composed frames are reduced together to one palette.
    def ramp(width, height, colour, seed=0):
        im = Image.frombytes("P", (width, height), bytes((i * 7 + seed) % 256 for i in range(width * height)))
        im.putpalette([v for i in range(256) for v in colour(i)])
        return im

    def reduced(name, frames, **options):
        save(name, frames, **options)
        lines[-1] = "reduced " + lines[-1]

    reduced("pil_too_many_colours", [ramp(16, 16, lambda i: (i, 0, 0)), ramp(16, 16, lambda i: (0, i, 1), 3),
                                     ramp(16, 16, lambda i: (i, 255 - i, 128), 5)],
            duration=[30, 60, 90], loop=0, optimize=False)
    # The same with a transparent index in the first frame and every frame cleared after it: the screen
    # shows nothing there, so the reduced palette keeps one entry for transparency.
    reduced("pil_too_many_colours_transparent", [ramp(16, 16, lambda i: (i, 0, 0)),
                                                 ramp(16, 16, lambda i: (0, i, 1), 3),
                                                 ramp(16, 16, lambda i: (i, i, 255 - i), 6)],
            duration=50, transparency=9, disposal=2, optimize=False)
    # 256-colour local tables of 512 colours together, but only 64 of them drawn: numbered exactly.
    few = [ramp(8, 8, lambda i: (i, 2, 0)), ramp(8, 4, lambda i: (3, i, 0))]
    for k, im in enumerate(few):
        im.putdata([(i * 2) % 64 + 128 * k for i in range(im.width * im.height)])
    save("pil_many_table_colours_few_drawn", [few[0], few[1].resize((8, 8))], duration=20, optimize=False)

    fixtures = os.path.join(here, "fixtures", "gif")
    for name in sorted(os.listdir(fixtures)):
        if name.endswith(".gif"):
            prefix = os.path.join(folder, name[:-4])
            expected(os.path.join(fixtures, name), prefix)
            lines.append(f"{os.path.join(fixtures, name)} {prefix}")
    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def decode(path, prefix):
    """Our files keep one palette, so Pillow keeps every frame as indices."""
    GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY
    with Image.open(path) as im:
        n = getattr(im, "n_frames", 1)
        pal = bytes(im.getpalette() or [])
        transparency = im.info.get("transparency", -1)
        loop = im.info.get("loop", -1)
        pixels, delays = bytearray(), []
        for k in range(n):
            im.seek(k)
            if im.mode != "P":
                raise SystemExit(f"{path}: frame {k} read as {im.mode}")
            pixels += im.tobytes()
            delays.append(im.info.get("duration", 0))
        size = im.size
    with open(prefix + ".idx", "wb") as f:
        f.write(pixels)
    with open(prefix + ".pal", "wb") as f:
        f.write(pal.ljust(768, b"\0"))
    with open(prefix + ".info", "w") as f:
        f.write(" ".join(str(v) for v in [size[0], size[1], n, loop, transparency] + delays) + "\n")


def magick(path, prefix):
    """ImageMagick's view of a GIF: its colormaps, delays, disposals and loop, and its frames composed."""
    verbose = subprocess.run(["identify", "-verbose", path], check=True, capture_output=True, text=True).stdout
    # One block per frame, each opening with "Image:".
    frames = re.split(r"^Image:", verbose, flags=re.M)[1:]
    palettes, delays, disposals, iterations = bytearray(), [], [], -1
    for block in frames:
        pal = bytearray(768)
        for index, r, g, b in re.findall(r"^\s+(\d+): \((\d+),(\d+),(\d+)", block.split("Colormap:", 1)[-1], re.M):
            if int(index) < 256:
                pal[3 * int(index):3 * int(index) + 3] = bytes((int(r), int(g), int(b)))
        palettes += pal
        found = re.search(r"^\s+Delay: (\d+)x(\d+)", block, re.M)  # left out when 0
        delays.append(int(found.group(1)) * 1000 // int(found.group(2)) if found else 0)
        disposals.append(re.search(r"^\s+Dispose: (\w+)", block, re.M).group(1))
        found = re.search(r"^\s+Iterations: (\d+)", block, re.M)
        if found and iterations < 0:
            iterations = int(found.group(1))
    geometry = re.search(r"^\s+Page geometry: (\d+)x(\d+)", frames[0], re.M).groups()
    rgba = subprocess.run(["convert", path, "-coalesce", "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    with open(prefix + ".rgba", "wb") as f:
        f.write(rgba)
    with open(prefix + ".pal", "wb") as f:
        f.write(palettes)
    with open(prefix + ".info", "w") as f:
        f.write(" ".join(str(v) for v in [*geometry, len(frames), iterations] + delays + disposals) + "\n")


def gifsicle(path, prefix):
    """gifsicle's view of a GIF: --color-info for the global colour table, loop, delays, disposals and
    transparency, --explode for its frames one file each, read as colours."""
    info = subprocess.run(["gifsicle", "--color-info", path], check=True, capture_output=True, text=True).stdout
    screen = re.search(r"logical screen (\d+)x(\d+)", info).groups()
    loop = re.search(r"loop (forever|count (\d+))", info)
    loop = -1 if not loop else 0 if loop.group(1) == "forever" else int(loop.group(2))
    head, *images = re.split(r"^\s+\+ image #", info, flags=re.M)
    palette = bytearray(768)
    for index, colour in re.findall(r"(\d+): #([0-9A-Fa-f]{6})", head):
        palette[3 * int(index):3 * int(index) + 3] = bytes.fromhex(colour)
    delays, disposals, transparent = [], [], []
    for block in images:
        found = re.search(r"delay (\d+(?:\.\d+)?)s", block)
        delays.append(round(float(found.group(1)) * 1000) if found else 0)
        found = re.search(r"disposal (\w+)", block)
        disposals.append(found.group(1) if found else "none")
        found = re.search(r"transparent (\d+)", block)
        transparent.append(int(found.group(1)) if found else -1)
    pixels = bytearray()
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["gifsicle", "--explode", "-o", os.path.join(tmp, "frame"), path], check=True)
        for k in range(len(images)):
            with Image.open(os.path.join(tmp, "frame.%03d" % k)) as im:
                data = bytearray(im.convert("RGBA").tobytes())
            for i in range(0, len(data), 4):
                if data[i + 3] == 0:
                    data[i:i + 4] = b"\0\0\0\0"
            pixels += data
    with open(prefix + ".rgba", "wb") as f:
        f.write(pixels)
    with open(prefix + ".pal", "wb") as f:
        f.write(palette)
    with open(prefix + ".info", "w") as f:
        f.write(" ".join(str(v) for v in [*screen, len(images), loop] + delays + disposals + transparent) + "\n")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "decode":
        decode(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "magick":
        magick(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "gifsicle":
        gifsicle(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
