# SPDX-License-Identifier: GPL-3.0-or-later
"""Moving a selection with the mouse: Shift+drag selects, a drag inside the selection lifts it and
the block follows the mouse over the image; Escape drops it and the image is as it was; dragged
again, Enter commits it, and the file saved in place holds the move."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import read_bmp, write_bmp_rows  # noqa: E402
from xsession import XSession, Zubo, wait_until  # noqa: E402

SIDE = 32
FILL, PATCH, BG = 5, 9, 0  # grey indices; BG is the background index of a first start
SCALE = 8  # after three zoom steps from x1
ACT_ZOOM_IN, ACT_SAVE = 5, 17
VK_F3 = 114
X0, Y0, X1, Y1 = 4, 4, 8, 7  # the patch: columns 4..7, rows 4..6
DX, DY = 5, 4  # the move


def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)


def image(moved):
    rows = [bytearray([FILL] * SIDE) for _ in range(SIDE)]
    for r in range(Y0, Y1):
        for c in range(X0, X1):
            rows[r][c] = BG if moved else PATCH
    if moved:
        for r in range(Y0 + DY, Y1 + DY):
            for c in range(X0 + DX, X1 + DX):
                rows[r][c] = PATCH
    return [bytes(r) for r in rows]


class FloatTest(unittest.TestCase):
    def test_move_by_drag_escape_and_enter(self):
        with XSession() as x, Zubo(x) as z:
            picture = os.path.join(z.home, "patch.bmp")
            write_bmp_rows(picture, image(False))
            with open(z.zkd, "wb") as f:
                f.write(binding(0, ord("I"), ACT_ZOOM_IN) + binding(0, VK_F3, ACT_SAVE))

            z.start(args=[picture])
            view = x.wait_window(picture)
            x.activate(view)
            x.key("i", "i", "i")

            # Where the view surface lies in the window: found from the patch's first pixel once it
            # shows SCALE pixels to a cell, so the test does not depend on the bars above the view.
            def patch_origin():
                gx, gy, gw, gh = x.geometry(view)
                shot = x.screenshot()
                for y in range(gh):
                    for xx in range(gw):
                        if shot.pixel(gx + xx, gy + y) == (PATCH,) * 3:
                            run = 0
                            while shot.pixel(gx + xx + run, gy + y) == (PATCH,) * 3:
                                run += 1
                            return (xx, y) if run == (X1 - X0) * SCALE else None
                return None
            px, py = wait_until("the patch at x8", patch_origin)
            ox, oy = px - X0 * SCALE, py - Y0 * SCALE

            def cell_point(column, row):
                return ox + column * SCALE + SCALE // 2, oy + row * SCALE + SCALE // 2

            def shows(column, row, index):
                gx, gy, _, _ = x.geometry(view)
                cx, cy = cell_point(column, row)
                return x.screenshot().pixel(gx + cx, gy + cy) == (index,) * 3

            def drag(start, *points, shift=False):
                x.xdotool("mousemove", "--window", view, *cell_point(*start))
                if shift:
                    x.xdotool("keydown", "shift")
                x.xdotool("mousedown", 1)
                for p in points:
                    x.xdotool("mousemove", "--window", view, *cell_point(*p))
                x.xdotool("mouseup", 1)
                if shift:
                    x.xdotool("keyup", "shift")
                # The pointer, drawn into the screen, away from the cells looked at.
                x.xdotool("mousemove", "--window", view, *cell_point(SIDE - 3, SIDE - 3))

            def save_and_read():
                """Saves in place and gives the rows once the file has been written again."""
                before = os.stat(picture).st_mtime_ns
                x.activate(view)
                x.key("F3")

                def written():
                    if os.stat(picture).st_mtime_ns == before:
                        return None
                    read = read_bmp(picture)
                    return read[2] if read else None
                return wait_until("the saved file", written)

            # Select the patch, then drag it by (DX, DY) from a cell inside it.
            drag((X0, Y0), (X0 + 2, Y0 + 1), (X1, Y1), shift=True)
            drag((X0 + 1, Y0 + 1), (X0 + 3, Y0 + 2), (X0 + 1 + DX, Y0 + 1 + DY))
            # Inner cells (the outline runs along the block's border pixels).
            wait_until("the block at its new place",
                       lambda: shows(X0 + 1 + DX, Y0 + 1 + DY, PATCH) and shows(X0 + 1, Y0 + 1, BG))

            # Escape drops it: the screen and the file show the image as it was.
            x.activate(view)
            x.key("Escape")
            wait_until("the block back at its place",
                       lambda: shows(X0 + 1, Y0 + 1, PATCH) and shows(X0 + 1 + DX, Y0 + 1 + DY, FILL))
            self.assertEqual(save_and_read(), image(False), "a dropped move changed the image")

            # Dragged again and committed with Enter: the saved file holds the move.
            drag((X0 + 2, Y0 + 1), (X0 + 2 + DX, Y0 + 1 + DY))
            wait_until("the block at its new place again", lambda: shows(X0 + 1 + DX, Y0 + 1 + DY, PATCH))
            x.activate(view)
            x.key("Return")
            self.assertEqual(save_and_read(), image(True), "the committed move")

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())


if __name__ == "__main__":
    unittest.main()
