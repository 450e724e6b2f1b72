# SPDX-License-Identifier: GPL-3.0-or-later
"""Frames of a sprite sheet: the frame dialog opened by its key makes frames of a size, frame mode
shows the first frame, Page Down steps to the second, and a pen line drawn across the frame's right
edge stops there: the file saved in place holds the line cut at the edge, and the view shows the
second frame's cells and nothing else; with the onion skin on, the line's cells (the background
index) show the first and third frames faintly."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import read_bmp, write_bmp_rows  # noqa: E402
from xsession import XSession, Zubo, wait_until  # noqa: E402

WIDTH, HEIGHT = 32, 8  # four frames of 8 x 8 side by side
CELL = 8
SCALE = 8  # after three zoom steps from x1
PEN = 0  # the current colour of a first start
ACT_ZOOM_IN, ACT_SAVE = 5, 17
VK_F3 = 114
ROW, FIRST, LAST = 3, 12, 18  # the line: row 3, from inside the second frame to past its edge


def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)


def sheet():
    """Each frame its own greys: 20 + 50 * frame + the cell's place, never the pen's 0."""
    return [bytes(20 + 50 * (x // CELL) + (x % CELL) + 3 * y for x in range(WIDTH)) for y in range(HEIGHT)]


def with_line(rows):
    rows = [bytearray(r) for r in rows]
    for c in range(FIRST, 2 * CELL):  # the second frame ends at column 15
        rows[ROW][c] = PEN
    return [bytes(r) for r in rows]


class SheetFramesTest(unittest.TestCase):
    def test_frame_mode_clips_the_pen_to_the_frame(self):
        with XSession() as x, Zubo(x) as z:
            picture = os.path.join(z.home, "sheet.bmp")
            write_bmp_rows(picture, sheet())
            with open(z.zkd, "wb") as f:
                f.write(binding(0, ord("I"), ACT_ZOOM_IN) + binding(0, VK_F3, ACT_SAVE))

            z.start(args=[picture])
            view = x.wait_window(picture)
            x.activate(view)
            x.key("i", "i", "i")

            # The frame dialog by its default key: 8 x 8 frames, OK.
            x.key("ctrl+shift+f")
            dialog = x.wait_window("ZUBO -Frames-")
            x.activate(dialog)
            x.key("ctrl+a")
            x.type(str(CELL))
            x.key("Tab", "ctrl+a")
            x.type(str(CELL))
            x.key("Tab", "Tab", "space")  # past the delay to "サイズで作成"
            x.key("Return")
            x.wait_no_window("ZUBO -Frames-")

            # Frame mode, then the next frame.
            x.activate(view)
            x.key("ctrl+f")
            wait_until("frame 1 in the caption", lambda: x.window_name(view).endswith("フレーム 1/4"))
            x.key("Next")
            wait_until("frame 2 in the caption", lambda: x.window_name(view).endswith("フレーム 2/4"))

            # The view surface lies inside the area's 1-pixel border, below the bars; its top row is
            # the second frame's first: found from the colour of its cell (3, 0).
            top = x.first_row_of(view, 1 + 3 * SCALE + SCALE // 2, (sheet()[0][CELL + 3],) * 3)

            def cell_point(column, row):
                """The view point of sheet cell (column, row) while the second frame shows."""
                return 1 + (column - CELL) * SCALE + SCALE // 2, top + row * SCALE + SCALE // 2

            x.xdotool("mousemove", "--window", view, *cell_point(FIRST, ROW))
            x.xdotool("mousedown", 1)
            for column in range(FIRST + 1, LAST + 1):
                x.xdotool("mousemove", "--window", view, *cell_point(column, ROW))
            x.xdotool("mouseup", 1)
            x.xdotool("mousemove", "--window", view, *cell_point(CELL + 4, HEIGHT + 20))

            before = os.stat(picture).st_mtime_ns
            x.activate(view)
            x.key("F3")

            def written():
                if os.stat(picture).st_mtime_ns == before:
                    return None
                read = read_bmp(picture)
                return read[2] if read else None
            self.assertEqual(wait_until("the saved file", written), with_line(sheet()),
                             "the line stops at the frame's edge")

            # The view shows the second frame's cells, the line in them, and nothing past the frame.
            expected = with_line(sheet())

            def view_matches():
                gx, gy, _, _ = x.geometry(view)
                shot = x.screenshot()
                for row in range(HEIGHT):
                    for column in range(CELL, 2 * CELL):
                        px, py = cell_point(column, row)
                        if shot.pixel(gx + px, gy + py) != (expected[row][column],) * 3:
                            return None
                # Right of the frame the view area shows no cell of the sheet.
                px, py = cell_point(2 * CELL, 0)
                beyond = shot.pixel(gx + px, gy + py)
                return beyond != (expected[0][2 * CELL],) * 3 or None
            wait_until("the second frame in the view", view_matches)

            # The onion skin: the line's cells hold the background index, so the frames before and
            # after show beneath them, each a third over what is under it; other cells stay.
            x.activate(view)
            x.key("ctrl+o")

            def onion(column):
                before, after = expected[ROW][column - CELL], expected[ROW][column + CELL]
                return (2 * ((before + 1) // 3) + after + 1) // 3

            def onion_shows():
                gx, gy, _, _ = x.geometry(view)
                shot = x.screenshot()
                for column in range(FIRST, 2 * CELL):
                    px, py = cell_point(column, ROW)
                    if shot.pixel(gx + px, gy + py) != (onion(column),) * 3:
                        return None
                px, py = cell_point(CELL, 0)
                return shot.pixel(gx + px, gy + py) == (expected[0][CELL],) * 3 or None
            wait_until("the onion skin under the line", onion_shows)

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())


if __name__ == "__main__":
    unittest.main()
