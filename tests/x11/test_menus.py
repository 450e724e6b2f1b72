# SPDX-License-Identifier: GPL-3.0-or-later
"""A first start (no key file) begins with the suggested key set and writes it; the edit window's menu
bar runs its commands when chosen with the mouse (編集 > アンドゥ after a stroke); Ctrl+Z and Ctrl+S
work with no key file edits, from the suggested set and, with an empty key file, as default keys.
The image is read back from the file the program saves in place."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import read_bmp, write_bmp  # noqa: E402
from xsession import Menu, XError, XSession, Zubo, wait_until  # noqa: E402

SIDE = 32
FILL = 5
SCALE = 8  # after three zoom steps from x1
ROW, FIRST, LAST = 5, 2, 10  # the stroke: row 5, columns 2 to 10
KEY_LINE = (40, 8)  # "Left", the key list's first line, on the key page
EDIT_ITEMS = 18  # 編集: アンドゥ .. 選択範囲で切り抜き, separators not counted
CTRL, SHIFT = 2, 1
# Some records of the suggested set: (modifiers, key, action).
SUGGESTED = [(0, 38, 0), (0, 33, 5), (CTRL, ord("Z"), 9), (CTRL, ord("S"), 17), (CTRL, ord("C"), 48),
             (CTRL, ord("V"), 50), (0, 46, 51), (0, 13, 54), (0, 27, 55), (CTRL, 38, 61)]


def records(path):
    with open(path, "rb") as f:
        data = f.read()
    return [struct.unpack_from("<HHi", data, i) for i in range(0, len(data) - len(data) % 8, 8)]


def drawn(rows):
    """The cells that no longer hold the fill, as (column, row)."""
    return sorted((c, r) for r, row in enumerate(rows) for c, v in enumerate(row) if v != FILL)


class MenuTest(unittest.TestCase):
    def setUp(self):
        self.line = [(c, ROW) for c in range(FIRST, LAST + 1)]

    def open_view(self, x, z, picture):
        """Starts with `picture` and activates its edit window."""
        z.start(args=[picture])
        view = x.wait_window(picture)
        x.activate(view)
        return view

    def stroke(self, x, view, top, scale=SCALE):
        """A pen line along ROW from FIRST to LAST, with the mouse, the view's top at `top`."""
        def cell_point(column, row):
            return 1 + column * scale + scale // 2, top + row * scale + scale // 2

        x.xdotool("mousemove", "--window", view, *cell_point(FIRST, ROW))
        x.xdotool("mousedown", 1)
        for column in range(FIRST + 1, LAST + 1):
            x.xdotool("mousemove", "--window", view, *cell_point(column, ROW))
        x.xdotool("mouseup", 1)

    def save_and_read(self, x, view, picture, previous):
        """Ctrl+S in the view; the rows once the file differs from `previous`."""
        x.activate(view)
        x.key("ctrl+s")

        def changed():
            read = read_bmp(picture)
            return read[2] if read and read[2] != previous else None
        return wait_until("the saved file to change", changed)

    def open_edit_menu(self, x, view, bar_y):
        """Clicks along the menu bar until the menu with 編集's item count opens."""
        width = x.geometry(view)[2]
        for px in range(6, min(width, 240), 8):
            x.activate(view)
            x.click(view, px, bar_y)
            try:
                menu = Menu(x, x.popup(timeout=3))
            except XError:
                continue
            if len(menu.enabled()) == EDIT_ITEMS:
                return menu
            menu.dismiss()
        self.fail("no 編集 menu along the menu bar")

    def action_line_of_left(self, x, z):
        """Clicks "Left" on the key page and gives the line of the action list it selects, as it
        shows: the band of the list whose colour the selection changed, counted in its heights."""
        main = z.main_window()
        z.tab(2)
        gx, gy = x.geometry(main)[:2]
        column = gx + z.PAGE_ORIGIN[0] + 135 + 162 - 24  # right of the captions, left of the bar
        top = gy + z.PAGE_ORIGIN[1]
        before = x.screenshot()
        z.click_page(*KEY_LINE)
        x.xdotool("mousemove", 0, 0)

        def band():
            shot = x.screenshot()
            rows = [y for y in range(2, 128) if shot.pixel(column, top + y) != before.pixel(column, top + y)]
            return (rows[0], rows[-1]) if rows else None
        first, last = wait_until("a line of the action list to be selected", band)
        return round((first - 1) / (last - first + 1))

    def test_first_start_suggested_keys_and_the_edit_menu(self):
        with XSession() as x, Zubo(x) as z:
            picture = os.path.join(z.home, "menu.bmp")
            write_bmp(picture, SIDE, SIDE, FILL)
            self.assertFalse(os.path.exists(z.zkd))
            view = self.open_view(x, z, picture)
            # The suggested set is the table, and the key file holds it.
            written = records(z.zkd)
            for record in SUGGESTED:
                self.assertIn(record, written)
            # The key page shows it: "Left" selects "カーソル左移動", the action list's third line.
            self.assertEqual(self.action_line_of_left(x, z), 2)

            x.activate(view)
            x.key("Prior", "Prior", "Prior")  # PageUp: ズームイン in the suggested set
            top = x.first_row_of(view, 1 + 3 * SCALE + SCALE // 2, (FILL, FILL, FILL))
            self.assertGreater(top, 27, "a menu bar above the tool bar")

            original = read_bmp(picture)[2]
            self.stroke(x, view, top)
            rows = self.save_and_read(x, view, picture, original)
            self.assertEqual(drawn(rows), self.line)

            # 編集 > アンドゥ with the mouse takes the stroke back.
            menu = self.open_edit_menu(x, view, (top - 27) // 2)
            menu.choose(0)
            rows = self.save_and_read(x, view, picture, rows)
            self.assertEqual(drawn(rows), [])

            # Ctrl+Z, as the suggested set has it.
            self.stroke(x, view, top)
            rows = self.save_and_read(x, view, picture, rows)
            self.assertEqual(drawn(rows), self.line)
            x.activate(view)
            x.key("ctrl+z")
            rows = self.save_and_read(x, view, picture, rows)
            self.assertEqual(drawn(rows), [])

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())

    def test_default_keys_with_an_empty_key_file(self):
        with XSession() as x, Zubo(x) as z:
            picture = os.path.join(z.home, "menu.bmp")
            write_bmp(picture, SIDE, SIDE, FILL)
            with open(z.zkd, "wb"):
                pass
            view = self.open_view(x, z, picture)
            self.assertEqual(records(z.zkd), [])
            top = x.first_row_of(view, 1 + 4, (FILL, FILL, FILL))  # at x1, away from cell 0
            original = read_bmp(picture)[2]
            self.stroke(x, view, top, scale=1)
            rows = self.save_and_read(x, view, picture, original)
            self.assertEqual(drawn(rows), self.line)
            x.activate(view)
            x.key("ctrl+z")
            rows = self.save_and_read(x, view, picture, rows)
            self.assertEqual(drawn(rows), [])

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())
            self.assertEqual(records(z.zkd), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
