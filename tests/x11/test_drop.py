# SPDX-License-Identifier: GPL-3.0-or-later
"""A file dragged from a file manager onto the main window opens as a document and is taken as a
copy: the drag source is told "copy", so it leaves the file where it is. The file's name is not
ASCII, so it travels percent-encoded in the text/uri-list."""

import os
import select
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo, wait_until  # noqa: E402

NAME = "画像 ドロップ.bmp"


def write_bmp(path, width=4, height=4):
    """A 256-colour BMP, rows padded to 4 bytes, grey palette."""
    stride = (width + 3) & ~3
    pixels = bytes(stride * height)
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0))
        f.write(palette + pixels)


class DropTest(unittest.TestCase):
    def test_drop_is_a_copy(self):
        source_exe = os.environ.get("ZUBO_DRAGSOURCE")
        self.assertTrue(source_exe and os.path.isfile(source_exe), "ZUBO_DRAGSOURCE names the drag source")
        with XSession() as x, Zubo(x) as z:
            image = os.path.join(x.tmp, NAME)
            write_bmp(image)
            main = z.start()
            env = x.env({"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": z.runtime, "HOME": z.home})
            source = subprocess.Popen([source_exe, image], env=env, stdout=subprocess.PIPE, text=True)
            try:
                src = x.wait_window("drag source")
                x.xdotool("windowmove", "--sync", src, 700, 300)
                x.activate(src)
                # Press in the source, carry the file over the document list in steps, release.
                mx, my, mw, mh = x.geometry(main)
                sx, sy, _, _ = x.geometry(src)
                x.xdotool("mousemove", "--sync", sx + 50, sy + 50)
                x.xdotool("mousedown", 1)
                steps = 12
                for i in range(1, steps + 1):
                    px = sx + 50 + (mx + mw // 2 - sx - 50) * i // steps
                    py = sy + 50 + (my + mh // 2 - sy - 50) * i // steps
                    x.xdotool("mousemove", px, py)
                    x.xdotool("sleep", 0.05)
                # Wiggle over the target so it sees a position after the drag has entered it.
                x.xdotool("mousemove_relative", "--", 3, 3)
                x.xdotool("sleep", 0.2)
                x.xdotool("mousemove_relative", "--", -3, -3)
                x.xdotool("sleep", 0.2)
                x.xdotool("mouseup", 1)
                wait_until("the drag source's report",
                           lambda: select.select([source.stdout], [], [], 0)[0], 15)
                self.assertEqual(source.stdout.readline().strip(), "copy")
                # The document opened under the file's name; the file is still there.
                x.wait_window(NAME)
                self.assertTrue(os.path.isfile(image))
            finally:
                source.kill()
                source.wait(5)

            x.close(main)
            self.assertEqual(z.wait_exit(10), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
