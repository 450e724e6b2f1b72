# SPDX-License-Identifier: GPL-3.0-or-later
"""A truecolour file opened in the built program: the plug-in says how many colours it has and asks
how to reduce them ("減色"); the choice made with the keyboard is what opens, as a new, changed
document that is not the file (a session end keeps it in the recovery folder, marked as having no
file, with no more colours than chosen). Cancelling opens nothing and shows no failure."""

import os
import signal
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import read_bmp  # noqa: E402
from xsession import XSession, Zubo  # noqa: E402

WIDTH, HEIGHT = 120, 40  # 4800 colours, one per pixel


def write_truecolour_bmp(path):
    """A 24-bit BMP whose every pixel has a colour of its own."""
    stride = (WIDTH * 3 + 3) & ~3
    rows = []
    for y in reversed(range(HEIGHT)):
        row = b"".join(bytes(((x * 2) & 255, (y * 6) & 255, (x * 255 // (WIDTH - 1)) & 255)) for x in range(WIDTH))
        rows.append(row + bytes(stride - len(row)))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


class ReduceTest(unittest.TestCase):
    def test_open_reduced_and_cancel(self):
        with XSession() as x, Zubo(x) as z:
            photo = os.path.join(z.home, "photo.bmp")
            write_truecolour_bmp(photo)
            with open(photo, "rb") as f:
                original = f.read()

            z.start(args=[photo])
            box = x.wait_window("減色")
            x.activate(box)
            # The count has the focus: 16 colours, then the dithering list: ordered (third).
            x.key("ctrl+a")
            x.type("16")
            x.key("Tab")
            x.key("Down")
            x.key("Down")
            x.key("Return")
            x.wait_no_window("減色")
            x.wait_window("*photo.bmp")  # a changed document under the file's name

            # Asked again and cancelled: nothing opens, and no failure box.
            self.assertEqual(z.run_second([photo]), 0)
            box = x.wait_window("減色")
            x.activate(box)
            x.key("Escape")
            x.wait_no_window("減色")
            time.sleep(0.5)
            self.assertEqual(x.windows("ZUBO"), [])
            self.assertEqual(len(x.windows("*photo.bmp")), 1)

            z.signal(signal.SIGTERM)
            self.assertEqual(z.wait_exit(20), 0, z.log())
            with open(photo, "rb") as f:
                self.assertEqual(f.read(), original, "the user's own file was written")
            folder = os.path.join(os.path.dirname(z.ini), "zubo.recovery")
            self.assertEqual(sorted(os.listdir(folder)), ["1.bmp", "1.ini"], z.log())
            with open(os.path.join(folder, "1.ini"), encoding="utf-8", errors="replace") as f:
                self.assertIn("HASFILE=0", f.read())
            width, height, rows = read_bmp(os.path.join(folder, "1.bmp"))
            self.assertEqual((width, height), (WIDTH, HEIGHT))
            used = {v for row in rows for v in row}
            self.assertLessEqual(len(used), 16)
            self.assertGreater(len(used), 4)


if __name__ == "__main__":
    unittest.main()
