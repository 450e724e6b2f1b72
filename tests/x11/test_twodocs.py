# SPDX-License-Identifier: GPL-3.0-or-later
"""A block between two documents whose palettes differ: selected with Shift+drag in one edit window and
copied with Ctrl+C, pasted with Ctrl+V in the other, the program asks once whether to keep the colours
or the indices; answered "はい" (the box's default button, with Return), the block comes in on the
target's entries nearest in colour, moves by two cells with the arrow keys, is committed with Enter
and saved with Ctrl+S. A second paste asks nothing (the answer holds for the session); Escape drops it
and the saved file is as it was. All keys are those of a first start (the suggested set)."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import read_bmp, write_bmp_rows  # noqa: E402
from xsession import XSession, Zubo, wait_until  # noqa: E402

SIDE = 32
FILL = 5
SCALE = 8  # after three zoom steps from x1
BOX = "ZUBO"  # the question's caption

# Source A: grey, but for three vivid entries; its block uses them alone.
A_COLOURS = {40: (240, 20, 20), 41: (20, 20, 230), 42: (20, 150, 20)}
BLOCK = [[40, 41, 42], [42, 40, 41]]
BX, BY = 3, 5  # the block's place in A
# Target B: grey, but for pure colours on other entries; each is plainly the nearest to one of A's.
B_COLOURS = {200: (255, 0, 0), 201: (0, 0, 255), 202: (0, 160, 0)}
NEAREST = {40: 200, 41: 201, 42: 202}
PATCH, PX, PY = 9, 4, 4  # B's landmark, cells 4..7 by 4..6: where B's image is drawn is found from it
TX, TY = 10, 12  # the selection's corner in B, where the paste lands
MOVE = 2  # presses of Right
AX, AY = 18, 20  # the second paste's place


def palette(colours):
    return lambda i: colours.get(i, (i, i, i))


def picture_a():
    rows = [bytearray([FILL] * SIDE) for _ in range(SIDE)]
    for r, line in enumerate(BLOCK):
        rows[BY + r][BX:BX + len(line)] = bytes(line)
    return [bytes(r) for r in rows]


def picture_b():
    rows = [bytearray([FILL] * SIDE) for _ in range(SIDE)]
    for r in range(PY, PY + 3):
        rows[r][PX:PX + 4] = bytes([PATCH] * 4)
    return [bytes(r) for r in rows]


def table(path):
    """The file's colour table, as bytes."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    return data[14 + struct.unpack_from("<I", data, 14)[0]:offset]


class TwoDocumentsTest(unittest.TestCase):
    def test_paste_between_palettes(self):
        with XSession() as x, Zubo(x) as z:
            path_a = os.path.join(z.home, "a.bmp")
            path_b = os.path.join(z.home, "b.bmp")
            write_bmp_rows(path_a, picture_a(), palette(A_COLOURS))
            write_bmp_rows(path_b, picture_b(), palette(B_COLOURS))
            original_b = read_bmp(path_b)[2]
            original_table = table(path_b)

            z.start(args=[path_a, path_b])
            view_a = x.wait_window(path_a)
            view_b = x.wait_window(path_b)

            def origin(view, column, row, colour, run_cells):
                """The window point of cell (0, 0)'s corner, from the first pixel of `colour`, which is
                cell (column, row)'s corner once the cells are SCALE pixels wide."""
                def find():
                    gx, gy, gw, gh = x.geometry(view)
                    shot = x.screenshot()
                    for y in range(gh):
                        for xx in range(gw):
                            if shot.pixel(gx + xx, gy + y) == colour:
                                run = 0
                                while shot.pixel(gx + xx + run, gy + y) == colour:
                                    run += 1
                                if run != run_cells * SCALE:
                                    return None
                                return xx - column * SCALE, y - row * SCALE
                    return None
                return wait_until(f"cell ({column}, {row}) at x8", find)

            def cell_point(o, column, row):
                return o[0] + column * SCALE + SCALE // 2, o[1] + row * SCALE + SCALE // 2

            def shows(view, o, column, row, colour):
                gx, gy, _, _ = x.geometry(view)
                cx, cy = cell_point(o, column, row)
                return x.screenshot().pixel(gx + cx, gy + cy) == colour

            def select(view, o, start, end):
                x.xdotool("mousemove", "--window", view, *cell_point(o, *start))
                x.xdotool("keydown", "shift")
                x.xdotool("mousedown", 1)
                x.xdotool("mousemove", "--window", view, *cell_point(o, (start[0] + end[0]) // 2, start[1]))
                x.xdotool("mousemove", "--window", view, *cell_point(o, *end))
                x.xdotool("mouseup", 1)
                x.xdotool("keyup", "shift")
                # The pointer, drawn into the screen, away from the cells looked at.
                x.xdotool("mousemove", "--window", view, *cell_point(o, SIDE - 3, SIDE - 3))

            def save_b():
                """Ctrl+S in B; its rows once the file has been written again."""
                def stamp():
                    st = os.stat(path_b)
                    return st.st_ino, st.st_mtime_ns, st.st_size
                before = stamp()
                x.activate(view_b)
                x.key("ctrl+s")

                def written():
                    if stamp() == before:
                        return None
                    read = read_bmp(path_b)
                    return read[2] if read else None
                return wait_until("B saved", written)

            # A: zoomed to x8 (PageUp in the suggested set), the block selected and copied.
            x.activate(view_a)
            x.key("Prior", "Prior", "Prior")
            oa = origin(view_a, BX, BY, A_COLOURS[BLOCK[0][0]], 1)
            self.assertTrue(shows(view_a, oa, BX + 1, BY, A_COLOURS[BLOCK[0][1]]))
            select(view_a, oa, (BX, BY), (BX + len(BLOCK[0]), BY + len(BLOCK)))
            x.key("ctrl+c")

            # B: zoomed, a selection made where the paste is to land, then Ctrl+V.
            x.activate(view_b)
            x.key("Prior", "Prior", "Prior")
            ob = origin(view_b, PX, PY, (PATCH,) * 3, 4)
            select(view_b, ob, (TX, TY), (TX + 2, TY + 2))
            x.key("ctrl+v")

            # The palettes differ: the question, answered with its default button "はい" (keep colours).
            box = x.wait_window(BOX)
            x.activate(box)
            x.key("Return")
            x.wait_no_window(BOX)

            def block_at(left, top):
                return all(shows(view_b, ob, left + c, top + r, B_COLOURS[NEAREST[v]])
                           for r, line in enumerate(BLOCK) for c, v in enumerate(line))
            x.activate(view_b)
            wait_until("the pasted block at the selection's corner", lambda: block_at(TX, TY))
            x.key(*["Right"] * MOVE)
            wait_until("the block moved right", lambda: block_at(TX + MOVE, TY))
            x.key("Return")

            want = [bytearray(r) for r in original_b]
            for r, line in enumerate(BLOCK):
                for c, v in enumerate(line):
                    want[TY + r][TX + MOVE + c] = NEAREST[v]
            want = [bytes(r) for r in want]
            saved = save_b()
            self.assertEqual(saved, want, "B after the committed paste")
            self.assertEqual(table(path_b), original_table, "B's palette")

            # Pasted again, at a new selection's corner: no question this time; the block floats,
            # Escape drops it, and the file saved again is as it was.
            select(view_b, ob, (AX, AY), (AX + 1, AY + 1))
            x.key("ctrl+v")
            wait_until("the second paste to float", lambda: block_at(AX, AY))
            self.assertEqual(x.windows(BOX), [], "asked a second time")
            x.key("Escape")
            wait_until("the block dropped", lambda: shows(view_b, ob, AX, AY, (FILL,) * 3))
            self.assertEqual(save_b(), want, "B after the dropped paste")

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())


if __name__ == "__main__":
    unittest.main()
