#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zubo-cli end to end: each command run as a process on real BMP files, checking exit status,
standard error, standard input and output, and what is (and is not) left on disk."""
import errno
import json
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

CLI = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("ZUBO_CLI", "")
PLUGINS = os.path.dirname(CLI)


def bmp_bytes(w, h, pixels, palette):
    """An 8-bit BMP as other programs write it: bottom-up rows padded to 4 bytes, 256 entries."""
    row = (w + 3) & ~3
    data = b"".join(bytes(pixels[y * w:(y + 1) * w]) + b"\0" * (row - w) for y in reversed(range(h)))
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    off = 14 + 40 + 1024
    return (b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) +
            struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(data), 2835, 2835, 256, 0) + pal + data)


def read_bmp(path):
    """(w, h, pixels top row first, palette as (r, g, b)) of an uncompressed 8-bit BMP."""
    with open(path, "rb") as f:
        b = f.read()
    off, = struct.unpack_from("<I", b, 10)
    w, h = struct.unpack_from("<ii", b, 18)
    hs, = struct.unpack_from("<I", b, 14)
    pal = [(b[14 + hs + 4 * i + 2], b[14 + hs + 4 * i + 1], b[14 + hs + 4 * i]) for i in range(256)]
    row = (w + 3) & ~3
    rows = [b[off + y * row: off + y * row + w] for y in range(abs(h))]
    if h > 0:
        rows.reverse()
    return w, abs(h), b"".join(rows), pal


def truecolour_pixels(w, h):
    """w x h (r, g, b) pixels, every one of its own colour when w <= 256 and h <= 4."""
    return [(x * 255 // max(1, w - 1), y * 60, (x * 7 + y * 31) % 256) for y in range(h) for x in range(w)]


def bmp24_bytes(w, h, pixels):
    """A 24-bit BMP: bottom-up rows of blue, green, red padded to 4 bytes."""
    row = (w * 3 + 3) & ~3
    data = b"".join(b"".join(bytes((b, g, r)) for (r, g, b) in pixels[y * w:(y + 1) * w]).ljust(row, b"\0")
                    for y in reversed(range(h)))
    return (b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0) + data)


def png_rgb_bytes(w, h, pixels):
    """An 8-bit RGB PNG (colour type 2)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in pixels[y * w:(y + 1) * w]) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_indexed_bytes(w, h, pixels, palette, extra=b""):
    """An 8-bit palette PNG with 256 entries; `extra` (whole chunks) goes before the image data."""
    raw = b"".join(b"\0" + bytes(pixels[y * w:(y + 1) * w]) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)) +
            png_chunk(b"PLTE", b"".join(bytes(c) for c in palette)) + extra +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def png_chunks(data):
    """(type, payload) of every chunk of a PNG."""
    pos, out = 8, []
    while pos < len(data):
        n, = struct.unpack_from(">I", data, pos)
        out.append((data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]))
        pos += 12 + n
    return out


ZANIME = 0x5A410001


def zban(value, entries):
    """The animation chunk: value and entry count big-endian, then the 20-byte entries."""
    return png_chunk(b"zbAn", struct.pack(">iI", value, len(entries)) + b"".join(entries))


def frame_entry(x, y, w, h, delay):
    return struct.pack("<HHHHHHI4x", 1, 0, x, y, w, h, delay)


def cycle_entry(first, last, direction, rate, on=True):
    return struct.pack("<HHBBBxI8x", 3, 1 if on else 0, first, last, direction, rate)


def ramp(seed=0):
    return [((i * 3 + seed) % 256, (i * 5) % 256, (255 - i) % 256) for i in range(256)]


def picture(w, h, seed=0):
    return [(x * 7 + y * 3 + seed) % 251 + 1 for y in range(h) for x in range(w)]


class Cli(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zubo-cli-test-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write_bmp(self, name, w, h, seed=0, palette=None):
        with open(self.path(name), "wb") as f:
            f.write(bmp_bytes(w, h, picture(w, h, seed), palette or ramp(seed)))
        return self.path(name)

    def run_cli(self, *args, stdin=b"", file_limit=None):
        def limit():
            if file_limit is not None:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))
        p = subprocess.run([CLI, "--plugins", PLUGINS, *args], input=stdin, capture_output=True, cwd=self.dir,
                           preexec_fn=limit, timeout=120)
        return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def names(self):
        return sorted(os.listdir(self.dir))

    # --- conventions ---------------------------------------------------------------------------

    def test_help_and_version(self):
        for arg in ("--help", "-h"):
            rc, out, err = self.run_cli(arg)
            self.assertEqual((rc, err), (0, ""))
            self.assertIn(b"split IN --size WxH", out)
            self.assertIn(b"--allow-truncated", out)
        rc, out, err = self.run_cli("--version")
        self.assertEqual(rc, 0)
        self.assertRegex(out.decode(), r"^zubo-cli \d+\.\d+\n$")

    def test_usage_errors_exit_2(self):
        a = self.write_bmp("a.bmp", 4, 4)
        cases = [
            ((), "a command is needed"),
            (("paint", a), "unknown command 'paint'"),
            (("info", a, "--bogus"), "unknown option '--bogus'"),
            (("info",), "info: at least one FILE is needed"),
            (("split", a), "split: --size WxH is needed"),
            (("split", a, "--size", "4x4"), "--size: WxH with each side from 8 to 16384"),
            (("split", a, "--size", "32"), "--size: WxH"),
            (("split", "-", "--size", "8x8"), "standard input needs --out FILE"),
            (("join", a, "out.bmp"), "join: --columns N is needed"),
            (("join", a, "out.bmp", "--columns", "0"), "--columns: a number from 1 to 16384"),
            (("convert", a), "convert: IN OUT"),
            (("info", a, "-j", "0"), "-j: a number of processes"),
            (("info", a, "-j"), "option '-j' needs a value"),
            # An option's number is its digits alone, at most twelve of them, as a form's field is not.
            (("info", a, "-j", "+4"), "-j: a number of processes"),
            (("info", a, "-j", " 4"), "-j: a number of processes"),
            (("info", a, "-j", "4 "), "-j: a number of processes"),
            (("info", a, "-j", "0000000000004"), "-j: a number of processes"),
            (("info", a, "-j", "99999999999999999999"), "-j: a number of processes"),
            (("join", a, "out.bmp", "--columns", "-1"), "--columns: a number from 1 to 16384"),
            (("split", a, "--size", "8x+8"), "--size: WxH with each side from 8 to 16384"),
            (("palette", "mix", a), "palette: unknown action 'mix'"),
            (("palette", "extract", a, "p.txt"), "OUT must end in .gpl, .pal or .act"),
            (("convert", a, "b.bmp", "--colours", "1"), "--colours: a number of colours from 2 to 256"),
            (("convert", a, "b.bmp", "--colours", "257"), "--colours: a number of colours from 2 to 256"),
            (("convert", a, "b.bmp", "--dither", "bayer"), "--dither: fs, ordered or none is needed"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                rc, out, err = self.run_cli(*args)
                self.assertEqual(rc, 2, err)
                self.assertIn(text, err)
                self.assertTrue(err.startswith("zubo-cli: "), err)
                self.assertIn("Try 'zubo-cli --help'.", err)
                self.assertEqual(out, b"")
        self.assertEqual(self.names(), ["a.bmp"])

    def test_no_plugins_is_a_failure(self):
        empty = self.path("empty")
        os.mkdir(empty)
        a = self.write_bmp("a.bmp", 4, 4)
        p = subprocess.run([CLI, "--plugins", empty, "info", a], capture_output=True)
        self.assertEqual(p.returncode, 1)
        self.assertIn(empty + ": no image-file plug-ins", p.stderr.decode())

    # --- info ----------------------------------------------------------------------------------

    def test_info_lines_json_and_a_missing_file(self):
        self.write_bmp("a.bmp", 10, 3)
        with open(self.path("two.bmp"), "wb") as f:
            f.write(bmp_bytes(5, 2, [0, 1, 1, 0, 2] * 2, ramp()))
        rc, out, err = self.run_cli("info", "a.bmp", "nope.bmp", "two.bmp")
        self.assertEqual(rc, 1)
        self.assertEqual(out.decode(), "a.bmp: 10x3, 256 palette entries, 30 colours used\n"
                                       "two.bmp: 5x2, 256 palette entries, 3 colours used\n")
        self.assertEqual(err, "zubo-cli: nope.bmp: no such file\n")
        rc, out, err = self.run_cli("info", "--json", "a.bmp", "two.bmp", "-j", "2")
        self.assertEqual((rc, err), (0, ""))
        none = {"animation": "none", "frames": [], "loop": None, "cycles": []}
        self.assertEqual(json.loads(out), [
            {"file": "a.bmp", "width": 10, "height": 3, "palette": 256, "colours": 30, "truncated": False, **none},
            {"file": "two.bmp", "width": 5, "height": 2, "palette": 256, "colours": 3, "truncated": False,
             **none}])

    def test_plugin_message_box_goes_to_stderr_with_the_file(self):
        # The plug-in's own message, once, as it came; no second line saying the same in English.
        with open(self.path("text.bmp"), "wb") as f:
            f.write(b"not a picture at all")
        for args in (("info", "text.bmp"), ("convert", "text.bmp", "out.bmp")):
            with self.subTest(args=args):
                rc, out, err = self.run_cli(*args)
                self.assertEqual((rc, out), (1, b""))
                self.assertEqual(err, "zubo-cli: text.bmp: このファイルは256色BMPファイルではありません。\n")
        # A file the plug-in passes over without a word still gets the English line.
        os.mkfifo(self.path("pipe.bmp"))
        rc, out, err = self.run_cli("info", "pipe.bmp")
        self.assertEqual((rc, err), (1, "zubo-cli: pipe.bmp: cannot read this file as an image\n"))

    # A 640 x 480 BMP cut to half its bytes: said on stderr every time; info marks it, and the
    # commands that write exit 1 and write nothing from it unless --allow-truncated.
    def test_convert_reduces_truecolour_files(self):
        pixels = truecolour_pixels(100, 4)  # 400 colours
        with open(self.path("tc.bmp"), "wb") as f:
            f.write(bmp24_bytes(100, 4, pixels))
        with open(self.path("tc.png"), "wb") as f:
            f.write(png_rgb_bytes(100, 4, pixels))
        # Told how: reduced so, and nothing to say.
        for args, colours in ((("--colours", "16", "--dither", "ordered"), 16), (("--colours=2",), 2),
                              (("--dither", "fs"), 256)):
            for src in ("tc.bmp", "tc.png"):
                with self.subTest(args=args, src=src):
                    rc, out, err = self.run_cli("convert", *args, src, "out.bmp")
                    self.assertEqual((rc, err), (0, ""))
                    w, h, px, pal = read_bmp(self.path("out.bmp"))
                    self.assertEqual((w, h), (100, 4))
                    self.assertLessEqual(len(set(px)), colours)
                    self.assertLess(max(px), colours)
        # Not told: 256 colours without dithering, and standard error says so.
        rc, out, err = self.run_cli("convert", "tc.png", "out.bmp")
        self.assertEqual(rc, 0, err)
        self.assertEqual(err, "tc.png: 400色を256色に減色しました（ディザなし）\n")
        # Many files on two processes, each answered alike.
        shutil.copy(self.path("tc.png"), self.path("tp.png"))
        rc, out, err = self.run_cli("convert", "-j", "2", "--colours", "8", "--to", "dib", "tc.bmp", "tp.png")
        self.assertEqual((rc, err), (0, ""))
        for name in ("tc.dib", "tp.dib"):
            self.assertLessEqual(len(set(read_bmp(self.path(name))[2])), 8)

    def test_truncated_input(self):
        whole = bmp_bytes(640, 480, [5] * (640 * 480), ramp())
        with open(self.path("half.bmp"), "wb") as f:
            f.write(whole[:len(whole) // 2])
        self.write_bmp("b.bmp", 640, 480)
        said = "zubo-cli: half.bmp: the file is cut short; only what it holds was read"
        refused = said + "; nothing is written from it without --allow-truncated\n"

        rc, out, err = self.run_cli("info", "half.bmp", "b.bmp")
        self.assertEqual((rc, err), (0, said + "\n"))
        self.assertEqual(out.decode().splitlines(), [
            "half.bmp: 640x480, 256 palette entries, 2 colours used, cut short",
            "b.bmp: 640x480, 256 palette entries, 251 colours used"])
        rc, out, err = self.run_cli("info", "--json", "half.bmp")
        self.assertEqual((rc, err), (0, said + "\n"))
        self.assertEqual(json.loads(out), [
            {"file": "half.bmp", "width": 640, "height": 480, "palette": 256, "colours": 2, "truncated": True,
             "animation": "none", "frames": [], "loop": None, "cycles": []}])

        for args in (("convert", "half.bmp", "out.bmp"),
                     ("convert", "--to", "dib", "half.bmp", "b.bmp"),
                     ("split", "half.bmp", "--size", "320x240"),
                     ("join", "b.bmp", "half.bmp", "--columns", "2", "j.bmp"),
                     ("palette", "apply", "x.gpl", "half.bmp", "p.bmp")):
            with self.subTest(args=args):
                with open(self.path("x.gpl"), "w") as f:
                    f.write("GIMP Palette\n0 0 0 black\n")
                rc, out, err = self.run_cli(*args)
                self.assertEqual((rc, out), (1, b""))
                self.assertIn(refused, err)
                self.assertNotIn("cannot", err)
                made = [n for n in self.names() if n not in ("half.bmp", "b.bmp", "x.gpl", "b.dib")]
                self.assertEqual(made, [])
                for n in ("b.dib",):
                    if os.path.exists(self.path(n)):
                        os.remove(self.path(n))

        rc, out, err = self.run_cli("convert", "--allow-truncated", "half.bmp", "out.bmp")
        self.assertEqual((rc, out, err), (0, b"", said + "\n"))
        w, h, px, pal = read_bmp(self.path("out.bmp"))
        held = (len(whole) // 2 - 1078) // 640  # whole rows the file holds, bottom rows first
        self.assertEqual((w, h, pal), (640, 480, ramp()))
        self.assertEqual(px[(480 - held) * 640:], bytes([5]) * (held * 640))
        self.assertEqual(px[:(480 - held - 1) * 640], bytes((480 - held - 1) * 640))
        rc, out, err = self.run_cli("split", "half.bmp", "--size", "320x240", "--allow-truncated")
        self.assertEqual((rc, err), (0, said + "\n"))
        self.assertEqual([n for n in self.names() if n.startswith("half_")],
                         ["half_000.bmp", "half_001.bmp", "half_002.bmp", "half_003.bmp"])
        rc, out, err = self.run_cli("join", "b.bmp", "half.bmp", "--columns", "2", "j.bmp", "--allow-truncated")
        self.assertEqual((rc, err), (0, said + "\n"))
        self.assertTrue(os.path.exists(self.path("j.bmp")))

    # A failed write says why, as the system puts it.
    def test_failed_write_gives_the_reason(self):
        self.write_bmp("a.bmp", 16, 8)
        missing = "zubo-cli: %s: cannot write this file: " + os.strerror(errno.ENOENT) + "\n"
        rc, out, err = self.run_cli("convert", "a.bmp", "no/b.bmp")
        self.assertEqual((rc, err), (1, missing % "no/b.bmp"))
        rc, out, err = self.run_cli("split", "a.bmp", "--size", "8x8", "--out", "no/t.bmp")
        self.assertEqual((rc, err), (1, missing % "no/t_000.bmp" + missing % "no/t_001.bmp"))
        self.assertEqual(self.names(), ["a.bmp"])

    def test_info_from_stdin(self):
        data = bmp_bytes(3, 2, [1, 2, 3, 4, 5, 6], ramp())
        rc, out, err = self.run_cli("info", "-", "--type", "bmp", stdin=data)
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out, b"-: 3x2, 256 palette entries, 6 colours used\n")

    # --- convert -------------------------------------------------------------------------------

    def test_convert_files_stdin_and_stdout(self):
        self.write_bmp("a.bmp", 13, 5)
        rc, out, err = self.run_cli("convert", "a.bmp", "b.dib")
        self.assertEqual((rc, out, err), (0, b"", ""))
        self.assertEqual(read_bmp(self.path("b.dib")), read_bmp(self.path("a.bmp")))
        written = self.read("b.dib")
        rc, out, err = self.run_cli("convert", "a.bmp", "-", "--type", "dib")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out, written)
        with open(self.path("a.bmp"), "rb") as f:
            rc, out, err = self.run_cli("convert", "-", "c.dib", stdin=f.read())
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(self.read("c.dib"), written)
        self.assertEqual(self.names(), ["a.bmp", "b.dib", "c.dib"])

    def test_failed_convert_keeps_the_old_file(self):
        self.write_bmp("big.bmp", 200, 100)
        with open(self.path("out.bmp"), "wb") as f:
            f.write(b"old")
        rc, out, err = self.run_cli("convert", "big.bmp", "out.bmp", file_limit=8192)
        self.assertEqual(rc, 1)
        self.assertIn("zubo-cli: out.bmp: cannot write this file: " + os.strerror(errno.EFBIG), err)
        self.assertEqual(self.read("out.bmp"), b"old")
        self.assertEqual(self.names(), ["big.bmp", "out.bmp"])
        rc, out, err = self.run_cli("convert", "big.bmp", "-", file_limit=8192)
        self.assertEqual((rc, out), (1, b""))

    def test_parallel_batch_with_failing_files(self):
        names = []
        for i in range(7):
            big = i in (2, 5)  # these outputs exceed the file size limit and fail
            names.append(os.path.basename(self.write_bmp("f%d.bmp" % i, 120 if big else 8, 80 if big else 4, i)))
        with open(self.path("f7.bmp"), "wb") as f:
            f.write(b"BM broken")
        names.append("f7.bmp")
        os.mkdir(self.path("out"))
        rc, out, err = self.run_cli("convert", "--to", "dib", "--out-dir", "out", "-j", "2", *names, file_limit=4096)
        self.assertEqual(rc, 1)
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["f0.dib", "f1.dib", "f3.dib", "f4.dib", "f6.dib"])
        for n in (0, 1, 3, 4, 6):
            self.assertEqual(read_bmp(self.path("out/f%d.dib" % n)), read_bmp(self.path("f%d.bmp" % n)))
        for bad in ("out/f2.dib", "out/f5.dib"):
            self.assertIn("zubo-cli: %s: cannot write this file" % bad, err)
        self.assertIn("zubo-cli: f7.bmp: このファイルは256色BMPファイルではありません。\n", err)
        self.assertNotIn("f7.bmp: cannot read", err)

    # --- split and join ------------------------------------------------------------------------

    def test_split_names_contents_and_join_back(self):
        self.write_bmp("s.bmp", 20, 9)
        rc, out, err = self.run_cli("split", "s.bmp", "--size", "8x8")
        self.assertEqual((rc, out, err), (0, b"", ""))
        tiles = ["s_%03X.bmp" % n for n in range(6)]
        self.assertEqual(self.names(), ["s.bmp"] + tiles)
        w, h, px, pal = read_bmp(self.path("s.bmp"))
        for n, name in enumerate(tiles):
            tw, th, tpx, tpal = read_bmp(self.path(name))
            self.assertEqual((tw, th, tpal), (8, 8, pal))
            ox, oy = (n % 3) * 8, (n // 3) * 8
            want = bytes(px[(oy + y) * w + ox + x] if ox + x < w and oy + y < h else 0
                         for y in range(8) for x in range(8))
            self.assertEqual(tpx, want, name)
        rc, out, err = self.run_cli("join", *tiles, "--columns", "3", "j.bmp")
        self.assertEqual((rc, err), (0, ""))
        jw, jh, jpx, jpal = read_bmp(self.path("j.bmp"))
        self.assertEqual((jw, jh, jpal), (24, 16, pal))
        self.assertEqual(bytes(jpx[y * 24 + x] for y in range(h) for x in range(w)), px)

    def test_join_with_size_gives_back_an_image_no_multiple_of_the_tile(self):
        self.write_bmp("odd.bmp", 37, 23, seed=5)
        rc, out, err = self.run_cli("split", "odd.bmp", "--size", "16x16")
        self.assertEqual((rc, err), (0, ""))
        tiles = ["odd_%03X.bmp" % n for n in range(6)]
        self.assertEqual(self.names(), ["odd.bmp"] + tiles)
        rc, out, err = self.run_cli("join", *tiles, "--columns", "3", "--size", "37x23", "back.bmp")
        self.assertEqual((rc, out, err), (0, b"", ""))
        self.assertEqual(read_bmp(self.path("back.bmp")), read_bmp(self.path("odd.bmp")))
        # Any size up to the joined one cuts from the top-left; the joined size itself changes nothing.
        rc, out, err = self.run_cli("join", *tiles, "--columns", "3", "--size=1X1", "one.bmp")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(read_bmp(self.path("one.bmp"))[:3], (1, 1, bytes([read_bmp(self.path("odd.bmp"))[2][0]])))
        rc, out, err = self.run_cli("join", *tiles, "--columns", "3", "--size", "48x32", "all.bmp")
        self.assertEqual((rc, err), (0, ""))
        rc, out, err = self.run_cli("join", *tiles, "--columns", "3", "whole.bmp")
        self.assertEqual(read_bmp(self.path("all.bmp")), read_bmp(self.path("whole.bmp")))

        for size in ("49x32", "48x33", "16384x1"):
            with self.subTest(size=size):
                rc, out, err = self.run_cli("join", *tiles, "--columns", "3", "--size", size, "big.bmp")
                self.assertEqual(rc, 1, err)
                self.assertIn("zubo-cli: big.bmp: --size %s is larger than the joined image, 48x32"
                              % size.replace("X", "x"), err)
                self.assertNotIn("big.bmp", self.names())
        for size in ("37", "0x23", "37x0", "37x", "x23", "-37x23", "37x23x1", "37 x23", "16385x1", "ax b"):
            with self.subTest(size=size):
                rc, out, err = self.run_cli("join", *tiles, "--columns", "3", "--size", size, "bad.bmp")
                self.assertEqual(rc, 2, err)
                self.assertIn("join: --size WxH with each side from 1 to 16384 is needed, not '%s'" % size, err)
                self.assertNotIn("bad.bmp", self.names())
        rc, out, err = self.run_cli("info", "odd.bmp", "--size", "8x8")
        self.assertEqual(rc, 2)
        self.assertIn("--size goes with split, join or frames", err)

    def test_split_from_stdin_names_tiles_after_out(self):
        data = bmp_bytes(16, 8, picture(16, 8), ramp())
        os.mkdir(self.path("t"))
        rc, out, err = self.run_cli("split", "-", "--size", "8x8", "--out", "t/x.dib", stdin=data)
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(sorted(os.listdir(self.path("t"))), ["x_000.dib", "x_001.dib"])

    def test_join_refuses_different_palettes_unless_told(self):
        self.write_bmp("a.bmp", 8, 8, seed=1)
        self.write_bmp("b.bmp", 8, 8, seed=2)
        rc, out, err = self.run_cli("join", "a.bmp", "b.bmp", "--columns", "2", "j.bmp")
        self.assertEqual(rc, 1)
        self.assertIn("zubo-cli: b.bmp: its palette differs from that of a.bmp", err)
        self.assertNotIn("j.bmp", self.names())
        rc, out, err = self.run_cli("join", "a.bmp", "b.bmp", "--columns", "2", "--palette-from", "b.bmp", "j.bmp")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(read_bmp(self.path("j.bmp"))[3], read_bmp(self.path("b.bmp"))[3])
        with open(self.path("p.pal"), "w") as f:
            f.write("JASC-PAL\n0100\n1\n9 8 7\n")
        rc, out, err = self.run_cli("join", "a.bmp", "b.bmp", "--columns", "1", "--palette-from", "p.pal", "k.bmp")
        self.assertEqual((rc, err), (0, ""))
        w, h, px, pal = read_bmp(self.path("k.bmp"))
        self.assertEqual((w, h), (8, 16))
        self.assertEqual(pal, [(9, 8, 7)] + read_bmp(self.path("a.bmp"))[3][1:])

    def test_join_refuses_tiles_of_another_size(self):
        self.write_bmp("a.bmp", 8, 8)
        self.write_bmp("b.bmp", 8, 9)
        rc, out, err = self.run_cli("join", "a.bmp", "b.bmp", "--columns", "2", "j.bmp")
        self.assertEqual(rc, 1)
        self.assertIn("zubo-cli: b.bmp: its size 8x9 differs from that of a.bmp", err)
        self.assertNotIn("j.bmp", self.names())

    # --- palettes ------------------------------------------------------------------------------

    def test_palette_extract_every_format(self):
        self.write_bmp("a.bmp", 4, 4)
        pal = ramp()
        rc, out, err = self.run_cli("palette", "extract", "a.bmp", "p.gpl")
        self.assertEqual((rc, err), (0, ""))
        lines = self.read("p.gpl").decode().split("\n")
        self.assertEqual(lines[:4], ["GIMP Palette", "Name: a", "Columns: 16", "#"])
        self.assertEqual(lines[4 + 7], "%3d %3d %3d\tIndex 7" % pal[7])
        rc, out, err = self.run_cli("palette", "extract", "a.bmp", "-", "--type", "pal")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out, ("JASC-PAL\r\n0100\r\n256\r\n" + "".join("%d %d %d\r\n" % c for c in pal)).encode())
        rc, out, err = self.run_cli("palette", "extract", "a.bmp", "p.act")
        self.assertEqual(self.read("p.act"), b"".join(bytes(c) for c in pal))

    def test_palette_apply_and_refusals(self):
        self.write_bmp("a.bmp", 6, 2)
        with open(self.path("p.gpl"), "w") as f:
            f.write("GIMP Palette\nName: two\n#\n 10  20  30\tfirst\n 40  50  60\tsecond\n")
        rc, out, err = self.run_cli("palette", "apply", "p.gpl", "a.bmp", "b.bmp")
        self.assertEqual((rc, err), (0, ""))
        _, _, px, pal = read_bmp(self.path("b.bmp"))
        self.assertEqual(px, read_bmp(self.path("a.bmp"))[2])
        self.assertEqual(pal, [(10, 20, 30), (40, 50, 60)] + ramp()[2:])
        # From standard input (known by its content) to standard output (in the format of IN).
        rc, out, err = self.run_cli("palette", "apply", "-", "a.bmp", "-", stdin=self.read("p.gpl"))
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out, self.read("b.bmp"))
        bad = [("bad.gpl", "GIMP Palette\n1 2 300\n", "bad.gpl: line 2: expected three colour values 0 to 255"),
               ("bad.pal", "JASC-PAL\n0100\n999\n", "bad.pal: more than 256 colours"),
               ("bad.act", "x" * 100, "bad.act: not an Adobe colour table (768 or 772 bytes)")]
        for name, text, message in bad:
            with self.subTest(name=name):
                with open(self.path(name), "w") as f:
                    f.write(text)
                rc, out, err = self.run_cli("palette", "apply", name, "a.bmp", "c.bmp")
                self.assertEqual(rc, 1)
                self.assertEqual(err, "zubo-cli: %s\n" % message)
                self.assertNotIn("c.bmp", self.names())

    # --- frames --------------------------------------------------------------------------------

    def test_frames_sets_a_table_that_info_lists(self):
        self.write_bmp("sheet.bmp", 45, 25)  # 4 x 2 whole cells of 10 x 10; the rest is no frame
        rc, out, err = self.run_cli("frames", "sheet.bmp", "--size", "10x10", "--delay", "80", "--loop", "2",
                                    "anim.png")
        self.assertEqual((rc, out, err), (0, b"", ""))
        rc, out, err = self.run_cli("info", "anim.png")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out.decode(), "anim.png: 45x25, 256 palette entries, 251 colours used; 8 frames of "
                                       "10x10, delays 80 80 80 80 80 80 80 80 ms, played 2 more times\n")
        rc, out, err = self.run_cli("info", "--json", "anim.png")
        info = json.loads(out)[0]
        self.assertEqual(info["animation"], "zubo")
        self.assertEqual(info["frames"], [{"x": x, "y": y, "width": 10, "height": 10, "delay": 80}
                                          for y in (0, 10) for x in (0, 10, 20, 30)])
        self.assertEqual((info["loop"], info["cycles"]), (2, []))

    def test_frames_replaces_frames_and_loop_and_keeps_cycles_and_unknown_entries(self):
        unknown = bytes(range(0xC0, 0xD4))  # kind 0xC1C0, which this program does not know
        entries = [frame_entry(0, 0, 4, 4, 10), struct.pack("<HHI12x", 2, 0, 0), cycle_entry(16, 31, 2, 250),
                   unknown, cycle_entry(2, 5, 0, 100, on=False)]
        with open(self.path("in.png"), "wb") as f:
            f.write(png_indexed_bytes(16, 8, picture(16, 8), ramp(), zban(ZANIME, entries)))
        rc, out, err = self.run_cli("info", "in.png")
        self.assertEqual(out.decode(), "in.png: 16x8, 256 palette entries, 115 colours used; 1 frame of 4x4, "
                                       "delays 10 ms, looped forever; cycling 16-31 pingpong at 2.50 steps/s; "
                                       "cycling 2-5 forward at 1.00 steps/s (off)\n")
        rc, out, err = self.run_cli("frames", "in.png", "--size", "8x8", "out.png")
        self.assertEqual((rc, err), (0, ""))
        block = [c for k, c in png_chunks(self.read("out.png")) if k == b"zbAn"]
        self.assertEqual(len(block), 1)
        self.assertEqual(block[0], struct.pack(">iI", ZANIME, 5) + frame_entry(0, 0, 8, 8, 100) +
                         frame_entry(8, 0, 8, 8, 100) + entries[2] + unknown + entries[4])
        rc, out, err = self.run_cli("info", "--json", "out.png")
        info = json.loads(out)[0]
        self.assertIsNone(info["loop"])
        self.assertEqual(info["cycles"], [
            {"first": 16, "last": 31, "direction": "pingpong", "rate": 250, "on": True},
            {"first": 2, "last": 5, "direction": "forward", "rate": 100, "on": False}])

    def test_frames_refusals(self):
        self.write_bmp("a.bmp", 20, 10)
        with open(self.path("foreign.png"), "wb") as f:
            f.write(png_indexed_bytes(4, 4, [1] * 16, ramp(), zban(0x12345678, [bytes(20)])))
        self.write_bmp("big.bmp", 300, 300)
        cases = [
            (("frames", "a.bmp", "--size", "21x5", "out.png"),
             "zubo-cli: a.bmp: --size 21x5 is larger than the image, 20x10: no whole frame fits\n"),
            (("frames", "foreign.png", "--size", "2x2", "out.png"),
             "zubo-cli: foreign.png: its animation block belongs to another program (value 0x12345678); "
             "no frames are set\n"),
            (("frames", "big.bmp", "--size", "1x1", "out.png"),
             "zubo-cli: big.bmp: --size 1x1 makes 90000 frames; a frame table holds at most 65536 entries\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                rc, out, err = self.run_cli(*args)
                self.assertEqual((rc, out, err), (1, b"", message))
                self.assertNotIn("out.png", self.names())
        usage = [
            (("frames", "a.bmp", "out.png"), "frames: --size WxH is needed"),
            (("frames", "a.bmp", "--size", "0x4", "out.png"), "frames: --size WxH with each side from 1"),
            (("frames", "a.bmp", "--size", "4x4"), "frames: IN and OUT are needed"),
            (("frames", "a.bmp", "--size", "4x4", "--delay", "-1", "o.png"), "--delay: a number from 0"),
            (("frames", "a.bmp", "--size", "4x4", "--loop", "x", "o.png"), "--loop: a number from 0"),
            (("convert", "a.bmp", "o.png", "--delay", "5"), "--delay and --loop go with frames"),
        ]
        for args, text in usage:
            with self.subTest(args=args):
                rc, out, err = self.run_cli(*args)
                self.assertEqual(rc, 2, err)
                self.assertIn(text, err)

    # A sheet with frames written as an animated GIF, read back as a sheet (ceil(sqrt(n)) cells to a
    # row), kept in a PNG and written as a GIF again: the same file, frames, indices, palette, delays
    # and loop all along.
    def test_convert_between_a_png_sheet_and_an_animated_gif(self):
        self.write_bmp("sheet.bmp", 40, 20, seed=3)
        self.assertEqual(self.run_cli("frames", "sheet.bmp", "--size", "10x10", "--delay", "70", "--loop", "0",
                                      "sheet.png")[0], 0)
        for args in (("convert", "sheet.png", "anim.gif"), ("convert", "anim.gif", "back.png"),
                     ("convert", "back.png", "again.gif"), ("convert", "back.png", "back.bmp")):
            rc, out, err = self.run_cli(*args)
            self.assertEqual((rc, err), (0, ""), args)
        self.assertEqual(self.read("anim.gif"), self.read("again.gif"))
        infos = {}
        for name in ("sheet.png", "anim.gif", "back.png", "again.gif"):
            infos[name] = json.loads(self.run_cli("info", "--json", name)[1])[0]
            self.assertEqual([f["delay"] for f in infos[name]["frames"]], [70] * 8, name)
            self.assertEqual(infos[name]["loop"], 0, name)
        # The GIF's sheet: 3 cells to a row.
        self.assertEqual([(f["x"], f["y"]) for f in infos["anim.gif"]["frames"]],
                         [(x, y) for y in (0, 10, 20) for x in (0, 10, 20)][:8])
        w, h, pixels, palette = read_bmp(self.path("back.bmp"))
        self.assertEqual((w, h, palette), (30, 30, ramp(3)))
        original = picture(40, 20, 3)
        for k in range(8):
            for y in range(10):
                ox, oy, bx, by = (k % 4) * 10, (k // 4) * 10 + y, (k % 3) * 10, (k // 3) * 10 + y
                self.assertEqual(bytes(original[oy * 40 + ox:oy * 40 + ox + 10]), pixels[by * 30 + bx:by * 30 + bx + 10],
                                 (k, y))


if __name__ == "__main__":
    if not os.access(CLI, os.X_OK):
        sys.exit("usage: test_cli.py PATH/TO/zubo-cli")
    unittest.main(argv=sys.argv[:1], verbosity=2)
