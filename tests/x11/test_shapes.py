# SPDX-License-Identifier: GPL-3.0-or-later
"""The shape tool in the built program, with the mouse and Shift: Shift held during a drag makes a
line of 45 degrees; a drag that wanders leaves only the line to where it was let go; one undo takes
back one stroke. The image is read back from the file the program saves in place."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import read_bmp, write_bmp  # noqa: E402
from xsession import XSession, Zubo, wait_until, tool_position  # noqa: E402

SIDE = 32
FILL = 5
SCALE = 8  # after three zoom steps from x1
ACT_ZOOM_IN, ACT_UNDO, ACT_SAVE, ACT_TOOL_A = 5, 9, 17, 21
CTRL = 2
VK_F3 = 114


def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)



def read_rows(path):
    """The rows (top first) of the BMP, or None while it cannot be read whole."""
    read = read_bmp(path)
    return read[2] if read else None


def drawn(rows):
    """The cells that no longer hold the fill, as (column, row)."""
    return sorted((c, r) for r, row in enumerate(rows) for c, v in enumerate(row) if v != FILL)


class ShapeToolTest(unittest.TestCase):
    def test_shift_constrains_and_a_stroke_is_one_step(self):
        with XSession() as x, Zubo(x) as z:
            picture = os.path.join(z.home, "shapes.bmp")
            write_bmp(picture, SIDE, SIDE, FILL)
            with open(z.zkd, "wb") as f:
                f.write(binding(0, ord("I"), ACT_ZOOM_IN) + binding(CTRL, ord("Z"), ACT_UNDO) +
                        binding(0, VK_F3, ACT_SAVE) +
                        binding(0, ord("4"), ACT_TOOL_A + tool_position(z.folder, "shapekit.zbt")))

            z.start(args=[picture])
            view = x.wait_window(picture)
            x.activate(view)
            x.key("i", "i", "i", "4")  # x8, and the shape tool (a line, 1 wide, at first)

            def save_and_read(previous):
                """Saves in place and gives the rows once the file differs from `previous`."""
                x.activate(view)
                x.key("F3")
                return wait_until("the saved file to change",
                                  lambda: (lambda r: r if r and r != previous else None)(read_rows(picture)))

            top = x.first_row_of(view, 1 + 3 * SCALE + SCALE // 2, (FILL, FILL, FILL))

            def move(column, row):
                x.xdotool("mousemove", "--window", view, 1 + column * SCALE + SCALE // 2,
                          top + row * SCALE + SCALE // 2)

            # Pressed at (2, 5), Shift held once the drag has begun (Shift with the press selects);
            # let go at (10, 9), 26.6 degrees: the line goes to 45 degrees, to (10, 13).
            move(2, 5)
            x.xdotool("mousedown", 1)
            move(6, 7)
            x.xdotool("keydown", "shift")
            move(8, 8)
            move(10, 9)
            x.xdotool("mouseup", 1)
            x.xdotool("keyup", "shift")
            diagonal = [(2 + i, 5 + i) for i in range(9)]
            rows = save_and_read(read_rows(picture))
            self.assertEqual(drawn(rows), diagonal, "the line held to 45 degrees")

            # A drag that wanders far and back leaves only the line from the press to the release.
            move(20, 2)
            x.xdotool("mousedown", 1)
            for column, row in ((28, 20), (30, 30), (22, 4), (25, 3)):
                move(column, row)
            x.xdotool("mouseup", 1)
            second = [(20, 2), (21, 2), (22, 2), (23, 3), (24, 3), (25, 3)]
            rows = save_and_read(rows)
            self.assertEqual(drawn(rows), sorted(diagonal + second), "the wandering drag")

            # One undo takes back the second stroke whole, previews and all.
            x.activate(view)
            x.key("ctrl+z")
            rows = save_and_read(rows)
            self.assertEqual(drawn(rows), diagonal, "undo of the second stroke")

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())


if __name__ == "__main__":
    unittest.main()
