# SPDX-License-Identifier: GPL-3.0-or-later
"""Pixel blocks through the system clipboard, both ways, with another program (xclip) on the other
side: a block selected with Shift+drag and copied with Ctrl+C comes out as an indexed PNG with the
document's palette and the background index transparent; a PNG another program put there comes in
with Ctrl+V, is committed with Enter and saved, its colours on the document's own entries."""

import os
import struct
import subprocess
import sys
import unittest

try:
    from PIL import Image
except ImportError:  # the system's Python has Pillow (scripts/setup.sh): run there when this one lacks it
    SYSTEM_PYTHON = "/usr/bin/python3"
    if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__), *sys.argv[1:]])
    Image = None

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import read_bmp  # noqa: E402
from xsession import XSession, Zubo, wait_until  # noqa: E402

SIDE = 32
FILL = 5
SCALE = 8  # after three zoom steps from x1
ACT_ZOOM_IN, ACT_SAVE = 5, 17
VK_F3 = 114
CORNER = 1  # the index of cell (0, 0) alone, found on the screen to know where the image is drawn


def entry(i):
    """Palette entry i: every entry differs from every other."""
    return i, 255 - i, (7 * i) & 255


def write_picture(path, cells):
    """An 8-bit BMP of SIDE x SIDE cells over the palette of `entry`: FILL, but for `cells`
    {(x, y): index} and CORNER at (0, 0)."""
    stride = (SIDE + 3) & ~3
    table = b"".join(bytes((entry(i)[2], entry(i)[1], entry(i)[0], 0)) for i in range(256))
    grid = [[FILL] * SIDE for _ in range(SIDE)]
    for (x, y), v in cells.items():
        grid[y][x] = v
    grid[0][0] = CORNER
    pixels = b"".join(bytes(row) + bytes(stride - SIDE) for row in reversed(grid))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 8, 0, len(pixels), 0, 0, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + pixels)
    return grid


def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)


def clipboard_png(x):
    """The clipboard's image/png as another program reads it, or None while there is none."""
    r = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], env=x.env(),
                       capture_output=True, timeout=15)
    return r.stdout if r.returncode == 0 and r.stdout.startswith(b"\x89PNG") else None


def offer_png(x, path):
    """Another program (xclip, which stays to serve it) takes the clipboard with a PNG."""
    # xclip leaves a child behind to serve the selection: no pipe may wait for it.
    subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", path], env=x.env(),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=15,
                   check=True)


@unittest.skipIf(Image is None, "Pillow is missing: run scripts/setup.sh")
class ClipboardTest(unittest.TestCase):
    def start(self, x, z, cells):
        """The program on a picture of `cells`, zoomed to x8; returns the edit window, the grid and
        the screen point of cell (0, 0)'s top-left corner inside the window."""
        picture = os.path.join(z.home, "picture.bmp")
        grid = write_picture(picture, cells)
        with open(z.zkd, "wb") as f:
            f.write(binding(0, ord("I"), ACT_ZOOM_IN) + binding(0, VK_F3, ACT_SAVE))
        z.start(args=[picture])
        view = x.wait_window(picture)
        x.activate(view)
        x.key("i", "i", "i")
        wx, wy, ww, wh = x.geometry(view)
        want = entry(CORNER)

        def corner():
            shot = x.screenshot()
            for py in range(wy, min(wy + 200, wy + wh)):
                for px in range(wx, min(wx + 120, wx + ww)):
                    if shot.pixel(px, py) == want:
                        # Cell (0, 0) is drawn whole once the zoom is done: the next cell's colour follows.
                        if shot.pixel(px + SCALE, py + SCALE // 2) == entry(grid[0][1]):
                            return px - wx, py - wy
                        return None
            return None

        origin = wait_until("the image at x8", corner)
        return picture, view, grid, origin

    def test_copy_gives_an_indexed_png(self):
        with XSession() as x, Zubo(x) as z:
            block = {(2 + c, 3 + r): 40 + 10 * r + c for c in range(5) for r in range(3)}
            block[(4, 4)] = 0  # the background index: transparent in the PNG
            picture, view, grid, (ox, oy) = self.start(x, z, block)

            def cell_point(column, row):
                return ox + column * SCALE + SCALE // 2, oy + row * SCALE + SCALE // 2

            # Shift+drag from cell (2, 3) to (7, 6): the cells 2..6 by 3..5.
            x.xdotool("mousemove", "--window", view, *cell_point(2, 3))
            x.xdotool("keydown", "shift")
            x.xdotool("mousedown", 1)
            for column, row in ((4, 4), (6, 5), (7, 6)):
                x.xdotool("mousemove", "--window", view, *cell_point(column, row))
            x.xdotool("mouseup", 1)
            x.xdotool("keyup", "shift")
            x.key("ctrl+c")

            png = wait_until("a PNG on the clipboard", lambda: clipboard_png(x))
            path = os.path.join(z.home, "copied.png")
            with open(path, "wb") as f:
                f.write(png)
            with Image.open(path) as im:
                self.assertEqual(im.mode, "P")
                self.assertEqual(im.size, (5, 3))
                pixels = list(im.getdata())
                palette = im.getpalette()
                transparency = im.info.get("transparency")
            self.assertEqual(pixels, [grid[3 + r][2 + c] for r in range(3) for c in range(5)])
            self.assertEqual([tuple(palette[3 * i:3 * i + 3]) for i in range(256)], [entry(i) for i in range(256)])
            # Index 0 alone is clear.
            if isinstance(transparency, bytes):
                self.assertEqual(transparency[0], 0)
                self.assertTrue(all(a == 255 for a in transparency[1:]))
            else:
                self.assertEqual(transparency, 0)

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())

    def test_paste_from_another_program(self):
        with XSession() as x, Zubo(x) as z:
            picture, view, grid, (ox, oy) = self.start(x, z, {})

            # Another program's indexed PNG with a palette of its own: entry 200's colour, entry 10's,
            # and a clear entry that leaves the image as it was.
            source = os.path.join(z.home, "other.png")
            im = Image.new("P", (3, 2))
            im.putpalette(list(entry(200)) + list(entry(10)) + [0, 0, 0] * 254)
            im.putdata([0, 1, 2, 1, 1, 0])
            im.save(source, transparency=2)
            offer_png(x, source)

            # The pointer over the image, where a paste is expected to land near; Enter commits.
            x.activate(view)
            x.xdotool("mousemove", "--window", view, ox + 10 * SCALE + SCALE // 2, oy + 10 * SCALE + SCALE // 2)
            x.key("ctrl+v")
            x.key("Return")
            x.key("F3")

            def changed():
                read = read_bmp(picture)
                if not read:
                    return None
                rows = read[2]
                cells = {(c, r): rows[r][c] for r in range(SIDE) for c in range(SIDE) if rows[r][c] != grid[r][c]}
                return cells or None

            cells = wait_until("the saved picture to hold the paste", changed)
            left, top = min(c for c, _ in cells), min(r for _, r in cells)
            # Exact colours on their own entries; the clear cell (2, 0) left as it was.
            want = {(left + 0, top): 200, (left + 1, top): 10, (left + 0, top + 1): 10, (left + 1, top + 1): 10,
                    (left + 2, top + 1): 200}
            self.assertEqual(cells, want)

            x.close(z.main_window())
            self.assertEqual(z.wait_exit(20), 0, z.log())


if __name__ == "__main__":
    unittest.main()
