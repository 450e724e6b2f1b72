#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the malformed GIF files of gif/ (run from this folder; the files are committed).

Each one is a small file with one thing made hostile; every one must be refused with one box.
"""
import os
import struct


def lzw(pixels, size=8, codes=None):
    """Image data: the code size, then `codes` (default: every pixel a literal, the table cleared
    before it grows past 9 bits), packed LSB first into sub-blocks."""
    clear, end = 1 << size, (1 << size) + 1
    width = size + 1
    if codes is None:
        codes = []
        for i in range(0, len(pixels), 200):
            codes += [clear] + list(pixels[i:i + 200])
        codes.append(end)
    bits = n = 0
    out = bytearray()
    for c in codes:
        bits |= c << n
        n += width
        while n >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            n -= 8
    if n:
        out.append(bits & 0xFF)
    blocks = bytearray((size,))
    for i in range(0, len(out), 255):
        piece = out[i:i + 255]
        blocks += bytes((len(piece),)) + piece
    return bytes(blocks + b"\0")


def table(n):
    return bytes(v for i in range(n) for v in ((i * 40) % 256, (i * 90) % 256, (255 - i * 7) % 256))


def screen(w, h, colours=256):
    bits = max(colours.bit_length() - 2, 0)
    return b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | 0x70 | bits, 0, 0) + table(colours)


def image(x, y, w, h, data=None, local=0, pixels=None):
    flags = (0x80 | (local.bit_length() - 2)) if local else 0
    head = b"," + struct.pack("<HHHHB", x, y, w, h, flags) + (table(local) if local else b"")
    if data is None:
        data = lzw(pixels if pixels is not None else bytes((i * 7) % 256 for i in range(w * h)))
    return head + data


def gce(delay=10, transparent=None, disposal=0):
    flags = disposal << 2 | (1 if transparent is not None else 0)
    return b"!\xf9\x04" + struct.pack("<BHB", flags, delay, transparent or 0) + b"\0"


GOOD = screen(6, 4) + gce() + image(0, 0, 6, 4) + gce() + image(1, 1, 3, 2) + b";"
FIRST = len(screen(6, 4)) + len(gce())

FILES = {
    "screen_0x0.gif": screen(0, 0) + image(0, 0, 1, 1) + b";",
    "screen_65535x65535.gif": screen(65535, 65535) + image(0, 0, 2, 2) + b";",
    "screen_16385x1.gif": screen(16385, 1) + image(0, 0, 2, 1) + b";",
    "screen_16384x16384_in_1k.gif": screen(16384, 16384) + image(0, 0, 2, 2) + b";",
    "frame_16384x16384_in_1k.gif": screen(16384, 16384) + image(0, 0, 16384, 16384, lzw(bytes(64))) + b";",
    "frame_past_right.gif": screen(6, 4) + image(4, 0, 3, 2) + b";",
    "frame_past_bottom.gif": screen(6, 4) + image(0, 3, 2, 2) + b";",
    "frame_at_65535.gif": screen(6, 4) + image(65535, 65535, 2, 2) + b";",
    "frame_wider_than_screen.gif": screen(6, 4) + image(0, 0, 65535, 1) + b";",
    "frame_0x0.gif": screen(6, 4) + image(0, 0, 0, 0, lzw(b"")) + b";",
    "second_frame_outside.gif": screen(6, 4) + image(0, 0, 6, 4) + image(5, 3, 2, 2) + b";",
    # A code no entry of the table holds yet, right after a clear.
    "code_past_table.gif": screen(4, 1) + image(0, 0, 4, 1, lzw(None, 8, [256, 300, 301, 302, 257])) + b";",
    # The first code after a clear names the next free entry (a published overflow of GIF readers).
    "first_code_is_next_entry.gif": screen(4, 1) + image(0, 0, 4, 1, lzw(None, 8, [256, 258, 1, 2, 257])) + b";",
    "codes_end_early.gif": screen(6, 4) + image(0, 0, 6, 4, lzw(None, 8, [256, 1, 2, 257])) + b";",
    "pixel_past_local_table.gif": screen(4, 1, 2) + image(0, 0, 4, 1, lzw(bytes((0, 1, 200, 1))), local=2) + b";",
    "pixel_past_global_table.gif": screen(4, 1, 4) + image(0, 0, 4, 1, lzw(bytes((0, 1, 3, 99)))) + b";",
    "code_size_12.gif": screen(4, 1) + image(0, 0, 4, 1, bytes((12, 2, 0xFF, 0xFF, 0))) + b";",
    "no_colour_table.gif": b"GIF89a" + struct.pack("<HHBBB", 4, 1, 0, 0, 0) + image(0, 0, 4, 1) + b";",
    "no_image.gif": screen(6, 4) + b";",
    "unknown_record.gif": screen(6, 4) + image(0, 0, 6, 4) + b"\x99;",
    "cut_in_header.gif": GOOD[:9],
    "cut_in_colour_table.gif": GOOD[:400],
    "cut_in_extension.gif": GOOD[:len(screen(6, 4)) + 4],
    "cut_in_descriptor.gif": GOOD[:FIRST + 5],
    "cut_in_image_data.gif": GOOD[:FIRST + 16],
    "cut_in_second_frame.gif": GOOD[:-8],
    "extension_block_past_end.gif": screen(6, 4) + b"!\xfe\xff" + b"comment" + b";",
    "not_gif.gif": b"\x89PNG\r\n\x1a\n" + bytes(40),
    "text.gif": b"GIF is a word in this text, nothing more.\n",
    "empty.gif": b"",
}


def main():
    os.makedirs("gif", exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join("gif", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
