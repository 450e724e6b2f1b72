#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the malformed BMP files of bmp/ (run from this folder; the files are committed).

Each one is a small 8-bit file with one or two header fields made hostile; every one must be refused.
"""
import os
import struct


def bmp(width=5, height=3, depth=8, compression=0, colours=0, offset=None, info=40, size=None, table=256):
    palette = b''.join(struct.pack('<BBBB', i, 255 - i, i * 7 % 256, 0) for i in range(table))
    row = (max(width, 1) + 3) & ~3 if 0 < width < 64 else 8
    pixels = bytes((i * 5) % 256 for i in range(row * 3))
    header = struct.pack('<IiiHHIIiiII', info, width, height, 1, depth, compression, len(pixels), 2835, 2835,
                         colours, 0) + bytes(info - 40)
    if offset is None:
        offset = 14 + info + len(palette)
    data = header + palette + pixels
    return b'BM' + struct.pack('<IHHI', (14 + len(data)) if size is None else size, 0, 0, offset) + data


FILES = {
    'depth_16.bmp': bmp(depth=16),
    'depth_30000.bmp': bmp(depth=30000),
    'compression_5.bmp': bmp(compression=5),
    'compression_ffffffff.bmp': bmp(compression=0xFFFFFFFF),
    'rle8_top_down.bmp': bmp(height=-3, compression=1),
    # Sides the host could never allocate, claimed by files of a few hundred bytes.
    'side_40000x40000_in_1k.bmp': (bmp(width=40000, height=40000, table=16, colours=16) + bytes(1024))[:1024],
    'side_65536x65536.bmp': bmp(width=65536, height=65536, table=16, colours=16),
    'side_16385x1.bmp': bmp(width=16385, height=1),
    'side_neg_1x3.bmp': bmp(width=-1),
    'side_5x0.bmp': bmp(height=0),
    'side_5xINT_MIN.bmp': bmp(height=-2**31),
    'side_INT_MAXx1.bmp': bmp(width=2**31 - 1, height=1),
    'pixels_at_0.bmp': bmp(offset=0),
    'pixels_past_end.bmp': bmp(offset=5000),
    'pixels_at_2_31.bmp': bmp(offset=2**31),
    'colours_1000000.bmp': bmp(colours=10**6),
    'colours_2_31.bmp': bmp(colours=2**31),
    'colours_ffffffff.bmp': bmp(colours=0xFFFFFFFF),
    'header_size_12.bmp': bmp()[:14] + struct.pack('<IHHHH', 12, 5, 3, 1, 8) + bytes(200),
    'header_size_ffffffff.bmp': bmp()[:14] + b'\xff\xff\xff\xff' + bmp()[18:],
    'signature_MB.bmp': b'MB' + bmp()[2:],
    'only_the_signature.bmp': b'BM',
    'cut_in_info_header.bmp': bmp()[:40],
    'text.bmp': b'This is not an image.\r\n' * 4,
    'empty.bmp': b'',
}

if __name__ == '__main__':
    os.makedirs('bmp', exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join('bmp', name), 'wb') as f:
            f.write(data)
