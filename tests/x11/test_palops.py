# SPDX-License-Identifier: GPL-3.0-or-later
"""A block of palette entries moved by a drag on the palette grid, as a user does it: two cells marked
with a drag, pressed inside and dragged five cells on; the move asks "絵を保つ" / "番号を保つ" in a
dialog, and OK (keep the picture, the choice a session starts with) moves the entries and renumbers
the pixels, so every pixel keeps its colour. One undo takes it back. Read back from the file the
program saves in place."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import write_bmp_rows  # noqa: E402
from xsession import XSession, Zubo, wait_until  # noqa: E402

SIDE = 16
ACT_UNDO, ACT_SAVE = 9, 17
CTRL = 2
VK_F3 = 114
MAGENTA = (255, 0, 255)  # entry 0: where the grid is on the screen


def colour(i):
    return MAGENTA if i == 0 else (i, (i * 7) % 256, 255 - i)


def picture():
    # Entries 1 and 2 (the block moved) and 3 .. 7 (those it passes) in bands.
    return [bytes([1 + (x // 2) % 7 for x in range(SIDE)])] * SIDE


def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)


def read_saved(path):
    """The rows (top first) and the colour table as (r, g, b) of the saved BMP, or None while it
    cannot be read whole."""
    try:
        with open(path, "rb") as f:
            data = f.read()
        offset = struct.unpack_from("<I", data, 10)[0]
        info = struct.unpack_from("<I", data, 14)[0]
        width, height = struct.unpack_from("<ii", data, 18)
        if struct.unpack_from("<H", data, 28)[0] != 8 or height <= 0:
            return None
        table = [(data[16 + info + 4 * i], data[15 + info + 4 * i], data[14 + info + 4 * i]) for i in range(256)]
        stride = (width + 3) & ~3
        rows = [bytes(data[offset + r * stride: offset + r * stride + width]) for r in range(height)][::-1]
        if any(len(r) != width for r in rows):
            return None
        return rows, table
    except (OSError, struct.error, IndexError):
        return None


def look(saved):
    rows, table = saved
    return [[table[v] for v in row] for row in rows]


class PaletteMoveTest(unittest.TestCase):
    def test_drag_moves_a_block_keeping_the_picture(self):
        with XSession() as x, Zubo(x) as z:
            path = os.path.join(z.home, "pal.bmp")
            write_bmp_rows(path, picture(), colour)
            with open(z.zkd, "wb") as f:
                f.write(binding(CTRL, ord("Z"), ACT_UNDO) + binding(0, VK_F3, ACT_SAVE))
            z.start(args=[path])
            view = x.wait_window(path)
            doc = x.wait_window("pal.bmp")
            x.activate(doc)

            def grid_origin():
                gx, gy, w, h = x.geometry(doc)
                shot = x.screenshot()
                points = [(px, py) for py in range(min(h, 400)) for px in range(min(w, 300))
                          if shot.pixel(gx + px, gy + py) == MAGENTA]
                # Cell 0's inside starts one pixel into the grid; its dotted frame leaves every
                # other border pixel as it is, so the top-left one is found all the same.
                return (min(p[0] for p in points) - 1, min(p[1] for p in points) - 1) if points else None

            ox, oy = wait_until("the palette grid", grid_origin)

            def cell(column, row):
                return ox + column * 16 + 8, oy + row * 13 + 6

            def drag(start, end):
                x.xdotool("mousemove", "--window", doc, *cell(*start))
                x.xdotool("mousedown", 1)
                x.xdotool("mousemove", "--window", doc, *cell(start[0] + 1 if start != end else start[0], start[1]))
                x.xdotool("mousemove", "--window", doc, *cell(*end))
                x.xdotool("mouseup", 1)

            def save_and_read(previous):
                x.activate(view)
                x.key("F3")
                return wait_until("the saved file to change",
                                  lambda: (lambda r: r if r and r != previous else None)(read_saved(path)))

            before = save_and_read(None)
            drag((1, 0), (2, 0))  # marks entries 1 and 2
            known = set(x.search(".").split())
            drag((2, 0), (7, 0))  # entry 2 to 7: the block lands on 6 and 7
            dialog = int(wait_until("the move dialog", lambda: sorted(set(x.search(".").split()) - known))[0])
            self.assertEqual(x.window_name(dialog), "ZUBO -移動-")
            x.activate(dialog)
            x.key("Return")
            x.wait_no_window("ZUBO -移動-")

            moved = save_and_read(before)
            old = before[1]
            expected = list(old)
            expected[1:8] = old[3:8] + old[1:3]
            self.assertEqual(moved[1], expected, "the entries moved")
            self.assertEqual(look(moved), look(before), "a pixel changed its colour")
            self.assertNotEqual(moved[0], before[0], "the pixels were not renumbered")

            x.activate(view)
            x.key("ctrl+z")
            self.assertEqual(save_and_read(moved), before, "one undo took back other than the move")
            x.close(z.main_window())


if __name__ == "__main__":
    unittest.main()
