# SPDX-License-Identifier: GPL-3.0-or-later
"""A sheet with frames and a colour-cycling range, as a person plays it: an animated GIF (two frames,
written by Pillow) opens as a sheet with its frame table; entries 4 and 5 marked on the palette page
become a cycling range through "カラーサイクル設定..." worked by the keyboard; Ctrl+P opens the player,
which is seen on two frames as they play, cell by cell; Ctrl+Shift+C in the edit window shows the
range's colours rotated, and again shows the true colours."""

import os
import sys
import time
import unittest

try:
    from PIL import Image
except ImportError:  # the system's Python has Pillow (scripts/setup.sh): run there when this one lacks it
    SYSTEM_PYTHON = "/usr/bin/python3"
    if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__), *sys.argv[1:]])
    raise

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Menu, XSession, Zubo, wait_until  # noqa: E402

SIDE = 16  # each frame SIDE x SIDE: the left half one colour per frame, the right half entry 4
MAGENTA, RED, GREEN, BLUE, YELLOW = (255, 0, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
FRAME_LEFT = [RED, GREEN]  # entries 1 and 2
CYCLED = (BLUE, YELLOW)  # entries 4 and 5: the range


def write_gif(path):
    palette = [MAGENTA, RED, GREEN, (128, 128, 128), BLUE, YELLOW] + [(i, i, 255 - i) for i in range(6, 256)]
    flat = [c for rgb in palette for c in rgb]
    frames = []
    for left in (1, 2):
        im = Image.new("P", (SIDE, SIDE), 4)
        im.putpalette(flat)
        im.paste(left, (0, 0, SIDE // 2, SIDE))
        frames.append(im)
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=300, loop=0, optimize=False)


class PlayerTest(unittest.TestCase):
    def test_player_and_colour_cycling(self):
        with XSession() as x, Zubo(x) as z:
            path = os.path.join(z.home, "anim.gif")
            write_gif(path)
            z.start(args=[path])
            view = x.wait_window(path)
            doc = x.wait_window("anim.gif")

            # Entries 4 and 5 marked on the palette page (entry 0, magenta, shows where the grid is).
            x.activate(doc)

            def grid_origin():
                gx, gy, w, h = x.geometry(doc)
                shot = x.screenshot()
                points = [(px, py) for py in range(min(h, 400)) for px in range(min(w, 300))
                          if shot.pixel(gx + px, gy + py) == MAGENTA]
                return (min(p[0] for p in points) - 1, min(p[1] for p in points) - 1) if points else None

            ox, oy = wait_until("the palette grid", grid_origin)

            def cell(column, row):
                return ox + column * 16 + 8, oy + row * 13 + 6

            x.xdotool("mousemove", "--window", doc, *cell(4, 0))
            x.xdotool("mousedown", 1)
            x.xdotool("mousemove", "--window", doc, *cell(5, 0))
            x.xdotool("mouseup", 1)
            # The palette menu's last item.
            x.click(doc, *cell(4, 0), button=3)
            menu = Menu(x, x.popup())
            menu.choose(len(menu.items) - 1)
            dialog = x.wait_window("ZUBO -Colour Cycling-")
            x.activate(dialog)
            # "追加" has the focus: the range 4 .. 5; back to the speed field, 2 steps a second, OK.
            x.key("space")
            x.key("shift+Tab", "shift+Tab", "ctrl+a")
            x.type("2")
            x.key("Return")
            x.wait_no_window("ZUBO -Colour Cycling-")

            # The edit window at x1: the sheet's two frames side by side.
            x.activate(view)
            top = x.first_row_of(view, 1 + 2, RED)

            def view_cell(column, row):
                gx, gy = x.geometry(view)[:2]
                return x.screenshot().pixel(gx + 1 + column, gy + top + row)

            self.assertEqual(view_cell(12, 8), BLUE)
            self.assertEqual(view_cell(SIDE + 2, 8), GREEN)

            # The player, by its key: both frames seen as they play, every cell as expected.
            x.key("ctrl+p")
            player = x.wait_window("プレーヤー - *anim.gif")  # the ranges set: changed

            def frame_shown():
                gx, gy, w, h = x.geometry(player)
                shot = x.screenshot()
                lefts = [(px, py) for py in range(h) for px in range(w)
                         if shot.pixel(gx + px, gy + py) in FRAME_LEFT]
                if not lefts:
                    return None
                x0, y0 = min(p[0] for p in lefts), min(p[1] for p in lefts)
                colour = shot.pixel(gx + x0, gy + y0)
                for py in range(SIDE):
                    for px in range(SIDE):
                        seen = shot.pixel(gx + x0 + px, gy + y0 + py)
                        if px < SIDE // 2 and seen != colour:
                            return None  # drawn while read: read again
                        if px >= SIDE // 2 and (seen not in CYCLED or seen != shot.pixel(gx + x0 + SIDE // 2,
                                                                                         gy + y0)):
                            return None
                return FRAME_LEFT.index(colour)

            seen = set()
            wait_until("the player to show both frames",
                       lambda: seen.add(frame_shown()) or {0, 1} <= seen, timeout=20)

            # Cycling in the edit window: entry 4's cells show entry 5's colour at a moment, the
            # frames' own colours stay; off, the true colour stays.
            x.activate(view)
            x.key("ctrl+shift+c")
            wait_until("the cycled colour", lambda: view_cell(12, 8) == YELLOW)
            self.assertEqual(view_cell(2, 2), RED)
            x.key("ctrl+shift+c")
            wait_until("the true colour", lambda: view_cell(12, 8) == BLUE)
            for _ in range(6):  # over more than two steps of the range
                time.sleep(0.25)
                self.assertEqual(view_cell(12, 8), BLUE)
            x.close(z.main_window())


if __name__ == "__main__":
    unittest.main()
