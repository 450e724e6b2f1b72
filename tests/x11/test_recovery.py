# SPDX-License-Identifier: GPL-3.0-or-later
"""A session that ends (SIGTERM) while a document has unsaved changes loses nothing: the change goes
to the recovery folder beside the settings file, the next start offers it, and the reopened
document, saved when the program is quit, holds the pixels of that moment."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpfiles import read_bmp, write_bmp  # noqa: E402
from xsession import XSession, Zubo, wait_until  # noqa: E402

SIDE = 600
FILL = 5


def read_pixels(path):
    """Width, height and the rows (top first) of an uncompressed 8-bit BMP."""
    read = read_bmp(path)
    assert read, f"{path}: no whole 8-bit BMP"
    return read


def make_picture(z, name):
    """Writes the test picture into the session's home; gives its path and its bytes."""
    path = os.path.join(z.home, name)
    write_bmp(path, SIDE, SIDE, FILL)
    with open(path, "rb") as f:
        return path, f.read()


class RecoveryTest(unittest.TestCase):
    def test_sigterm_keeps_the_change(self):
        with XSession() as x, Zubo(x) as z:
            picture, original = make_picture(z, "picture.bmp")

            z.start(args=[picture])
            view = x.wait_window(picture)  # the edit window shows the whole path
            x.activate(view)
            # A plain left click is a pen stroke in the current colour (0).
            _, _, w, h = x.geometry(view)
            x.click(view, w // 2, h // 2)
            z.signal(signal.SIGTERM)
            self.assertEqual(z.wait_exit(20), 0, z.log())

            folder = os.path.join(os.path.dirname(z.ini), "zubo.recovery")
            self.assertEqual(sorted(os.listdir(folder)), ["1.bmp", "1.ini"], z.log())
            with open(picture, "rb") as f:
                self.assertEqual(f.read(), original, "the user's own file was written")
            _, _, rows = read_pixels(os.path.join(folder, "1.bmp"))
            drawn = [(c, r) for r, row in enumerate(rows) for c, v in enumerate(row) if v != FILL]
            self.assertTrue(drawn, "the stroke is not in the recovery image")
            recovered_rows = rows

            # The next start asks; Return answers yes, and the document opens under its own name.
            z.start()
            box = x.wait_window("ZUBO")
            x.activate(box)
            x.key("Return")
            x.wait_window("*picture.bmp")  # reopened as changed
            wait_until("the recovery folder to be cleared", lambda: not os.path.exists(folder))

            # Reopened as changed: quitting asks, and yes saves it over the original file.
            main = z.main_window()
            x.activate(main)
            x.key("alt+F4")
            box = x.wait_window("ZUBO")
            x.activate(box)
            x.key("Return")
            self.assertEqual(z.wait_exit(20), 0, z.log())
            _, _, saved_rows = read_pixels(picture)
            self.assertEqual(saved_rows, recovered_rows)

    def test_end_editing_asks_about_the_change(self):
        with XSession() as x, Zubo(x) as z:
            picture, original = make_picture(z, "end.bmp")
            main = z.start(args=[picture])
            view = x.wait_window(picture)
            x.activate(view)
            _, _, w, h = x.geometry(view)
            x.click(view, w // 2, h // 2)
            x.wait_window("*end.bmp")  # the document window's caption marks the change

            def end_editing(answer):
                """Chooses "エディット終了" on the document's line and answers its question."""
                x.activate(main)
                z.click_page(40, 8)
                x.activate(main)
                z.file_list_menu().choose(8)
                box = x.wait_window("ZUBO")
                x.activate(box)
                x.key(answer)

            # Escape cancels and the document stays.
            end_editing("Escape")
            x.wait_no_window("ZUBO")
            self.assertEqual(len(x.windows("*end.bmp")), 1)

            # Asked again, "n" (いいえ) discards: the window goes and the file stays as it was.
            end_editing("n")
            x.wait_no_window("*end.bmp", visible=False)
            with open(picture, "rb") as f:
                self.assertEqual(f.read(), original)
            x.close(main)
            self.assertEqual(z.wait_exit(20), 0, z.log())


if __name__ == "__main__":
    unittest.main()
