# SPDX-License-Identifier: GPL-3.0-or-later
"""The 8-bit BMP files the x11 tests give the program and read back from it."""

import struct


def write_bmp(path, width, height, index):
    """An 8-bit BMP with a grey table, every pixel `index`."""
    write_bmp_rows(path, [bytes([index]) * width] * height)


def grey(i):
    return i, i, i


def write_bmp_rows(path, rows, palette=grey):
    """An 8-bit BMP holding `rows` of indices, top first; entry i of its table is `palette(i)` as
    (r, g, b), grey i unless told."""
    width, height = len(rows[0]), len(rows)
    stride = (width + 3) & ~3
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in map(palette, range(256)))
    pixels = b"".join(bytes(row) + bytes(stride - width) for row in reversed(rows))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 0, 0, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + pixels)


def read_bmp(path):
    """Width, height and the rows (top first) of an uncompressed 8-bit BMP, or None while the file
    cannot be read whole (missing, being written, not 8 bits per pixel)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
        offset = struct.unpack_from("<I", data, 10)[0]
        width, height = struct.unpack_from("<ii", data, 18)
        if struct.unpack_from("<H", data, 28)[0] != 8:
            return None
        stride = (width + 3) & ~3
        rows = [data[offset + r * stride: offset + r * stride + width] for r in range(abs(height))]
        if any(len(r) != width for r in rows):
            return None
        return width, abs(height), rows[::-1] if height > 0 else rows
    except (OSError, struct.error):
        return None
