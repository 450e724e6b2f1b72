# SPDX-License-Identifier: GPL-3.0-or-later
"""One undo takes back one action: a line drawn with the mouse, then mirrored from the flip tool's
dialog; undo takes the mirror away and leaves the line. The image is read back from the file the
program saves in place."""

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
ACT_ZOOM_IN, ACT_UNDO, ACT_SAVE, ACT_TOOL_DIALOG, ACT_TOOL_A = 5, 9, 17, 20, 21
CTRL = 2
VK_F2, VK_F3 = 113, 114
ROW, FIRST, LAST = 5, 2, 10  # the line: row 5, columns 2 to 10



def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)


def read_rows(path):
    """The rows (top first) of the BMP, or None while it cannot be read whole."""
    read = read_bmp(path)
    return read[2] if read else None


def drawn(rows):
    """The cells that no longer hold the fill, as (column, row)."""
    return sorted((c, r) for r, row in enumerate(rows) for c, v in enumerate(row) if v != FILL)


class UndoTest(unittest.TestCase):
    def test_undo_after_the_flip_dialog_keeps_the_line(self):
        with XSession() as x, Zubo(x) as z:
            picture = os.path.join(z.home, "line.bmp")
            write_bmp(picture, SIDE, SIDE, FILL)
            with open(z.zkd, "wb") as f:
                f.write(binding(0, ord("I"), ACT_ZOOM_IN) + binding(CTRL, ord("Z"), ACT_UNDO) +
                        binding(0, VK_F3, ACT_SAVE) + binding(0, VK_F2, ACT_TOOL_DIALOG) +
                        binding(0, ord("3"), ACT_TOOL_A + tool_position(z.folder, "turnkit.zbt")))

            z.start(args=[picture])
            view = x.wait_window(picture)
            x.activate(view)
            x.key("i", "i", "i")

            def save_and_read(previous):
                """Saves in place and gives the rows once the file differs from `previous`."""
                x.activate(view)
                x.key("F3")
                return wait_until("the saved file to change",
                                  lambda: (lambda r: r if r and r != previous else None)(read_rows(picture)))

            # The view surface starts below the menu and tool bars, inside the area's 1-pixel border;
            # its top is where the image's fill shows (away from the cursor's outline at cell 0).
            top = x.first_row_of(view, 1 + 3 * SCALE + SCALE // 2, (FILL, FILL, FILL))

            def cell_point(column, row):
                return 1 + column * SCALE + SCALE // 2, top + row * SCALE + SCALE // 2

            # A line with the pen (current colour 0), drawn with the mouse.
            x.xdotool("mousemove", "--window", view, *cell_point(FIRST, ROW))
            x.xdotool("mousedown", 1)
            for column in range(FIRST + 1, LAST + 1):
                x.xdotool("mousemove", "--window", view, *cell_point(column, ROW))
            x.xdotool("mouseup", 1)
            line = [(c, ROW) for c in range(FIRST, LAST + 1)]
            original = read_rows(picture)
            rows = save_and_read(original)
            self.assertEqual(drawn(rows), line, "the pen line as drawn")

            # The flip tool's dialog mirrors the whole image left to right (no selection).
            before = set(x.search(".").split())
            x.activate(view)
            x.key("3", "F2")
            dialog = wait_until("the flip tool's dialog",
                                lambda: sorted(set(x.search(".").split()) - before))[0]
            x.activate(int(dialog))
            x.key("space")  # its first button: mirror left and right
            mirrored = [(SIDE - 1 - c, r) for c, r in line]
            rows = save_and_read(rows)
            self.assertEqual(drawn(rows), sorted(mirrored), "the mirrored line")

            # One undo: the mirror goes, the line stays.
            x.activate(view)
            x.key("ctrl+z")
            rows = save_and_read(rows)
            self.assertEqual(drawn(rows), line, "undo took more than the mirror")

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())


if __name__ == "__main__":
    unittest.main()
