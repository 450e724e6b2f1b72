# SPDX-License-Identifier: GPL-3.0-or-later
"""The canvas size dialog with real input: a key opens it over the edit window, the sides are typed,
the bottom-right anchor is clicked and Return closes it; the saved file has the new size with the
image in its bottom-right corner and the new cells at the background index. One undo brings the
file's size back."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import read_bmp, write_bmp  # noqa: E402
from xsession import XSession, Zubo, wait_until  # noqa: E402

WIDTH, HEIGHT, FILL = 37, 23, 5
NEW_WIDTH, NEW_HEIGHT = 40, 30
ACT_UNDO, ACT_SAVE, ACT_CANVAS_SIZE = 9, 17, 66
CTRL = 2
VK_F3, VK_F5 = 114, 116
CAPTION = "ZUBO -Canvas-"
ANCHOR_BOTTOM_RIGHT = (40 + 2 * 22 + 11, 58 + 2 * 22 + 11)  # the button's middle in the dialog


def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)


class CanvasTest(unittest.TestCase):
    def test_canvas_dialog_by_keys_and_mouse(self):
        with XSession() as x, Zubo(x) as z:
            picture = os.path.join(z.home, "odd.bmp")
            write_bmp(picture, WIDTH, HEIGHT, FILL)
            with open(z.zkd, "wb") as f:
                f.write(binding(CTRL, ord("Z"), ACT_UNDO) + binding(0, VK_F3, ACT_SAVE) +
                        binding(0, VK_F5, ACT_CANVAS_SIZE))
            z.start(args=[picture])
            view = x.wait_window(picture)

            def save_and_read(previous):
                x.activate(view)
                x.key("F3")
                return wait_until("the saved file to change",
                                  lambda: (lambda r: r if r and r != previous else None)(read_bmp(picture)))

            def open_dialog():
                x.activate(view)
                x.key("F5")
                return x.wait_window(CAPTION)

            dialog = open_dialog()
            x.activate(dialog)
            x.type(str(NEW_WIDTH))  # the width field has the focus, its text selected
            x.key("Tab")
            x.type(str(NEW_HEIGHT))
            x.click(dialog, *ANCHOR_BOTTOM_RIGHT)
            x.activate(dialog)
            x.key("Return")
            x.wait_no_window(CAPTION)

            original = read_bmp(picture)
            width, height, rows = save_and_read(original)
            self.assertEqual((width, height), (NEW_WIDTH, NEW_HEIGHT))
            dx, dy = NEW_WIDTH - WIDTH, NEW_HEIGHT - HEIGHT
            want = [bytes(FILL if x_ >= dx and y >= dy else 0 for x_ in range(NEW_WIDTH))
                    for y in range(NEW_HEIGHT)]
            self.assertEqual(rows, want)

            x.activate(view)
            x.key("ctrl+z")
            self.assertEqual(save_and_read((width, height, rows)), original)

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())


if __name__ == "__main__":
    unittest.main()
