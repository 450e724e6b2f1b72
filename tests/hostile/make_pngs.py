#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the malformed PNG files of png/ and png_anime/ (run from this folder; the files are committed).

Each one is a small file with one thing made hostile. Every file of png/ must be refused with one box;
every file of png_anime/ (an animation chunk zbAn that does not hold what it claims) must load, with
its pixels and without the block and without a box.
"""
import os
import struct
import zlib


def chunk(kind, data, crc=None):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) if crc is None else crc)


def png(width=6, height=4, depth=8, colour=3, interlace=0, plte=True, rows=None, extra=b'', idat=None, after=b''):
    if rows is None:
        rows = b''.join(b'\0' + bytes((x * 3 + y * 5) % 256 for x in range(min(width, 64))) for y in range(min(height, 4)))
    head = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, interlace))
    palette = chunk(b'PLTE', bytes(i % 256 for i in range(768))) if plte else b''
    data = chunk(b'IDAT', zlib.compress(rows) if idat is None else idat)
    return head + extra + palette + data + after + chunk(b'IEND', b'')


def anime(value, count, entries):
    """zbAn data: value and entry count big-endian, then `entries` 20-byte entries."""
    return struct.pack('>iI', value, count) + bytes((k * 7 + 3) % 256 for k in range(20 * entries))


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
    'crc_zban.png': with_bad_crc(png(extra=chunk(b'zbAn', anime(0x5A410001, 2, 2))), 33),
    'zban_length_past_end.png': png(extra=with_length(chunk(b'zbAn', anime(0x5A410001, 1, 1)), 0, 0x7FFFFF00)),
    'not_png.png': b'GIF89a' + bytes(100),
    'text.png': b'This is not an image.\r\n' * 4,
    'empty.png': b'',
}


ZUBO = 0x5A410001
ANIME_FILES = {
    'zban_empty.png': png(extra=chunk(b'zbAn', b'')),
    'zban_cut_header.png': png(extra=chunk(b'zbAn', anime(ZUBO, 0, 0)[:7])),
    'zban_entry_short.png': png(extra=chunk(b'zbAn', anime(ZUBO, 3, 3)[:-1])),
    'zban_entry_missing.png': png(extra=chunk(b'zbAn', anime(ZUBO, 3, 2))),
    'zban_entry_extra.png': png(extra=chunk(b'zbAn', anime(ZUBO, 1, 2))),
    'zban_count_2_32.png': png(extra=chunk(b'zbAn', anime(ZUBO, 0xFFFFFFFF, 2))),
    'zban_count_65537.png': png(extra=chunk(b'zbAn', anime(ZUBO, 65537, 1))),
    'zban_two_chunks.png': png(extra=chunk(b'zbAn', anime(ZUBO, 1, 1)) * 2),
    'zban_after_idat.png': png(after=chunk(b'zbAn', anime(ZUBO, 1, 1))),
}


def write(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write(os.path.join(here, 'png'), FILES)
    write(os.path.join(here, 'png_anime'), ANIME_FILES)


if __name__ == '__main__':
    main()
