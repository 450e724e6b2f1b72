# SPDX-License-Identifier: GPL-3.0-or-later
"""The colour replace tool as a user meets it: a click in the image picks the index to replace, the
dialog's "置換" replaces it with the current index and "入れ替え" swaps the two in the pixels and the
palette, so that the picture stays; one undo takes each back. Read back from the file the program
saves in place."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import grey, write_bmp_rows  # noqa: E402
from xsession import XSession, Zubo, wait_until, tool_position  # noqa: E402

SIDE = 16
SCALE = 8  # after three zoom steps from x1
LEFT, RIGHT = 7, 9  # the image: its left half index 7, its right half index 9
CURRENT = 0  # the current index of a document just opened
ACT_ZOOM_IN, ACT_UNDO, ACT_SAVE, ACT_TOOL_DIALOG, ACT_TOOL_A = 5, 9, 17, 20, 21
CTRL = 2
VK_F2, VK_F3 = 113, 114
# The dialog's buttons, inside it (the program may widen a tool dialog; its controls stay).
REPLACE = (178 + 46, 108 + 13)
SWAP = (178 + 46, 140 + 13)



def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)


def read_saved(path):
    """The rows (top first) and the colour table (256 entries of blue, green, red, reserved) of the
    saved BMP, or None while it cannot be read whole."""
    try:
        with open(path, "rb") as f:
            data = f.read()
        offset = struct.unpack_from("<I", data, 10)[0]
        info = struct.unpack_from("<I", data, 14)[0]
        width, height = struct.unpack_from("<ii", data, 18)
        if struct.unpack_from("<H", data, 28)[0] != 8 or height <= 0:
            return None
        table = [tuple(data[14 + info + 4 * i: 18 + info + 4 * i]) for i in range(256)]
        stride = (width + 3) & ~3
        rows = [bytes(data[offset + r * stride: offset + r * stride + width]) for r in range(height)][::-1]
        if any(len(r) != width for r in rows) or any(len(e) != 4 for e in table):
            return None
        return rows, table
    except (OSError, struct.error):
        return None


def halves(left, right):
    return [bytes([left] * (SIDE // 2) + [right] * (SIDE // 2))] * SIDE


GREYS = [(i, i, i, 0) for i in range(256)]


class SwapTest(unittest.TestCase):
    def test_replace_and_swap_are_one_undo_step_each(self):
        with XSession() as x, Zubo(x) as z:
            picture = os.path.join(z.home, "halves.bmp")
            write_bmp_rows(picture, halves(LEFT, RIGHT), grey)
            with open(z.zkd, "wb") as f:
                f.write(binding(0, ord("I"), ACT_ZOOM_IN) + binding(CTRL, ord("Z"), ACT_UNDO) +
                        binding(0, VK_F3, ACT_SAVE) + binding(0, VK_F2, ACT_TOOL_DIALOG) +
                        binding(0, ord("4"), ACT_TOOL_A + tool_position(z.folder, "swapkit.zbt")))

            z.start(args=[picture])
            view = x.wait_window(picture)
            x.activate(view)
            x.key("i", "i", "i")
            top = x.first_row_of(view, 1 + 3 * SCALE + SCALE // 2, (LEFT, LEFT, LEFT))

            def cell_point(column, row):
                return 1 + column * SCALE + SCALE // 2, top + row * SCALE + SCALE // 2

            def save_and_read(previous):
                """Saves in place and gives rows and table once the file differs from `previous`."""
                x.activate(view)
                x.key("F3")
                return wait_until("the saved file to change",
                                  lambda: (lambda r: r if r and r != previous else None)(read_saved(picture)))

            # The tool, and a click on the left half: A is 7, and nothing changes.
            x.key("4")
            x.click(view, *cell_point(2, 5))
            before = save_and_read(None)
            self.assertEqual(before, (halves(LEFT, RIGHT), GREYS), "a click with the tool changed the image")

            # Its dialog: "置換" over the whole image (nothing is selected).
            known = set(x.search(".").split())
            x.activate(view)
            x.key("F2")
            dialog = int(wait_until("the colour replace dialog",
                                    lambda: sorted(set(x.search(".").split()) - known))[0])
            self.assertTrue(x.window_name(dialog).startswith("色置換ツール"), x.window_name(dialog))
            x.click(dialog, *REPLACE)
            replaced = save_and_read(before)
            self.assertEqual(replaced, (halves(CURRENT, RIGHT), GREYS), "the replace")

            x.activate(view)
            x.key("ctrl+z")
            self.assertEqual(save_and_read(replaced), before, "undo took back other than the replace")

            # "入れ替え": 7 and 0 change places in pixels and table; every pixel keeps its colour.
            x.click(dialog, *SWAP)
            rows, table = save_and_read(before)
            self.assertEqual(rows, halves(CURRENT, RIGHT), "the swapped pixels")
            swapped = list(GREYS)
            swapped[LEFT], swapped[CURRENT] = GREYS[CURRENT], GREYS[LEFT]
            self.assertEqual(table, swapped, "the swapped entries")

            x.activate(view)
            x.key("ctrl+z")
            self.assertEqual(save_and_read((rows, table)), before, "one undo took back pixels and palette")

            x.close(dialog)
            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())


if __name__ == "__main__":
    unittest.main()
