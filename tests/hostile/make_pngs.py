#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the malformed PNG files of png/ (run from this folder; the files are committed).

Each one is a small file with one thing made hostile; every one must be refused with one box.
"""
import os
import struct
import zlib


def chunk(kind, data, crc=None):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) if crc is None else crc)


def png(width=6, height=4, depth=8, colour=3, interlace=0, plte=True, rows=None, extra=b'', idat=None):
    if rows is None:
        rows = b''.join(b'\0' + bytes((x * 3 + y * 5) % 256 for x in range(min(width, 64))) for y in range(min(height, 4)))
    head = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, interlace))
    palette = chunk(b'PLTE', bytes(i % 256 for i in range(768))) if plte else b''
    data = chunk(b'IDAT', zlib.compress(rows) if idat is None else idat)
    return head + extra + palette + data + chunk(b'IEND', b'')


GOOD = png()
IDAT_AT = 8 + 25 + 780


def with_bad_crc(data, at):
    length, = struct.unpack('>I', data[at:at + 4])
    end = at + 8 + length
    return data[:end] + bytes(b ^ 1 for b in data[end:end + 4]) + data[end + 4:]


def with_length(data, at, length):
    return data[:at] + struct.pack('>I', length) + data[at + 4:]


FILES = {
    'crc_ihdr.png': with_bad_crc(GOOD, 8),
    'crc_plte.png': with_bad_crc(GOOD, 33),
    'crc_idat.png': with_bad_crc(GOOD, IDAT_AT),
    'crc_iend.png': with_bad_crc(GOOD, len(GOOD) - 12),
    'cut_in_ihdr.png': GOOD[:20],
    'cut_in_plte.png': GOOD[:400],
    'cut_in_idat.png': GOOD[:IDAT_AT + 12],
    'cut_before_iend.png': GOOD[:-12],
    'idat_length_past_end.png': with_length(GOOD, IDAT_AT, 0x7FFFFFF0),
    'text_length_2_31.png': png(extra=with_length(chunk(b'tEXt', b'k\0v'), 0, 0x7FFFFFFF)),
    'side_2_31x2_31_in_1k.png': png(width=2**31 - 1, height=2**31 - 1),
    'side_16385x1.png': png(width=16385, height=1),
    'side_16384x16384_in_1k.png': png(width=16384, height=16384),
    'side_0x4.png': png(width=0),
    'side_2_32x4.png': GOOD[:16] + b'\xff\xff\xff\xff' + GOOD[20:],
    'depth_3.png': png(depth=3),
    'depth_16_palette.png': png(depth=16),
    'colour_type_5.png': png(colour=5),
    'interlace_7.png': png(interlace=7),
    'no_plte.png': png(plte=False),
    'no_stream.png': png(idat=b'\x78\x9c\xff\xff\xff\xff'),
    'rows_short.png': png(rows=bytes(10)),
    'filter_9.png': png(rows=b''.join(b'\x09' + bytes(6) for _ in range(4))),
    'not_png.png': b'GIF89a' + bytes(100),
    'text.png': b'This is not an image.\r\n' * 4,
    'empty.png': b'',
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, 'png')
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for name, data in FILES.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
