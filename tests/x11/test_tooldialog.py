# SPDX-License-Identifier: GPL-3.0-or-later
"""A tool dialog opens beside its document window, on the screen and off the palette it works on;
it is wide enough for its whole caption, which names the document it will act on and follows the
document activated last. A change it makes marks that document with "*"."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo, tool_position  # noqa: E402

ACT_TOOL_DIALOG = 20  # "ツールダイアログ表示"
ACT_TOOL_A = 21       # the first tool becomes the current one; the next ones follow
KEY_T, KEY_3 = ord("T"), ord("3")
FLIP = "反転, 移動"     # the flip tool's own title
FLIP_NARROW = 100     # the width its tool gives it when no host widens it
PALETTE_HEIGHT = 209  # the palette grid at the top of the document window's page



def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)



def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


class ToolDialogTest(unittest.TestCase):
    def open_flip_dialog(self, x, edit):
        x.activate(edit)
        x.key("3", "t")

    def test_flip_dialog_beside_its_document(self):
        with XSession() as x, Zubo(x) as z:
            with open(z.zkd, "wb") as f:
                f.write(binding(0, KEY_3, ACT_TOOL_A + tool_position(z.folder, "turnkit.zbt")) +
                        binding(0, KEY_T, ACT_TOOL_DIALOG))
            main = z.start()
            first = z.new_document()
            doc = x.wait_window(first)
            edit = x.wait_window(os.path.join(z.folder, first))
            self.open_flip_dialog(x, edit)
            dialog = x.wait_window(f"{FLIP} - {first}")

            d = x.geometry(dialog)
            p = x.geometry(doc)
            e = x.geometry(edit)
            screen = (0, 0) + x.size
            shots = os.environ.get("ZUBO_SHOTS")
            if shots:
                os.makedirs(shots, exist_ok=True)
                x.screenshot().save_png(os.path.join(shots, "tooldialog.png"))
            # On the screen, title bar included.
            self.assertTrue(d[0] >= 0 and d[1] >= 30 and d[0] + d[2] <= screen[2] and d[1] + d[3] <= screen[3],
                            f"dialog {d} leaves the screen {screen}")
            # Off the document window (so off its palette grid) and off the edit window.
            self.assertFalse(overlap(d, p), f"dialog {d} over the document window {p}")
            self.assertFalse(overlap(d, (p[0], p[1], p[2], PALETTE_HEIGHT + 30)), "dialog over the palette")
            self.assertFalse(overlap(d, e), f"dialog {d} over the edit window {e}")
            # Beside it: within a title bar's height of one of its sides.
            gap = max(d[1] - (p[1] + p[3]), p[1] - (d[1] + d[3]), d[0] - (p[0] + p[2]), p[0] - (d[0] + d[2]))
            self.assertLess(gap, 60, f"dialog {d} is not beside the document window {p}")
            # Wider than the tool made it, for the caption that now names the document.
            self.assertGreater(d[2], FLIP_NARROW + 60, f"dialog {d} too narrow for its caption")

            # A second document activated: the open dialog now names it, and acts on it.
            second = z.new_document()
            doc2 = x.wait_window(second)
            x.activate(doc2)
            dialog_now = x.wait_window(f"{FLIP} - {second}")
            self.assertEqual(dialog_now, dialog)
            x.click(dialog, 20, 20)  # the first button: mirror left and right
            x.wait_window("*" + second)
            x.wait_window("*" + os.path.join(z.folder, second))
            self.assertEqual(x.windows(first), [doc])

            # The first one activated again: the caption follows.
            x.activate(doc)
            self.assertEqual(x.wait_window(f"{FLIP} - {first}"), dialog)
            x.close(dialog)
            x.wait_no_window(f"{FLIP} - {first}")

            # Quitting asks about the changed document; "n" discards it.
            x.close(main)
            box = x.wait_window("ZUBO")
            x.activate(box)
            x.key("n")
            self.assertEqual(z.wait_exit(10), 0, z.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
