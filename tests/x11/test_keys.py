# SPDX-License-Identifier: GPL-3.0-or-later
"""Key bindings follow the physical key on every layout: Shift+8 is the Shift+8 binding whatever
symbol Shift makes of that key (on a Japanese keyboard "(", on a German one "(", on a US one "*")."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo, wait_until  # noqa: E402

SHIFT = 1
ACT_SAVE = 17         # "ファイルセーブ (上書き)"
ACT_TOOL_DIALOG = 20  # "ツールダイアログ表示"
# X key codes of the digit row's 8 and 9 keys (evdev: AE08, AE09), the same keys on every layout.
KEY_8, KEY_9 = 17, 18
TOOL_DIALOG = "ペンツール - {}"  # the first tool's dialog, naming the document it acts on
SAVE_BOX = "名前を付けて保存"  # a document never saved asks for a name when saved


def binding(modifiers, key, action):
    return struct.pack("<HHi", modifiers, key, action)


class KeyLayoutTest(unittest.TestCase):
    def test_shifted_digits_on_three_layouts(self):
        failures = []
        with XSession() as x, Zubo(x) as z:
            with open(z.zkd, "wb") as f:
                f.write(binding(SHIFT, ord("8"), ACT_TOOL_DIALOG) + binding(SHIFT, ord("9"), ACT_SAVE))
            z.start()
            doc = z.new_document()
            edit = x.wait_window(os.path.join(z.folder, doc))
            tool_dialog = TOOL_DIALOG.format(doc)
            for layout in ("jp", "de", "us"):
                x.run(["setxkbmap", "-display", x.display, layout])
                x.activate(edit)
                x.key(f"shift+{KEY_8}")
                try:
                    dlg = x.wait_window(tool_dialog, timeout=5)
                    x.close(dlg)
                    x.wait_no_window(tool_dialog)
                except AssertionError:
                    failures.append(f"{layout}: Shift+8 did not open the tool dialog")
                if x.windows(SAVE_BOX):
                    failures.append(f"{layout}: Shift+8 ran the Shift+9 binding")
                    x.activate(x.windows(SAVE_BOX)[0])
                    x.key("Escape")
                    x.wait_no_window(SAVE_BOX)

                x.activate(edit)
                x.key(f"shift+{KEY_9}")
                try:
                    box = x.wait_window(SAVE_BOX, timeout=5)
                    x.activate(box)
                    x.key("Escape")
                    x.wait_no_window(SAVE_BOX)
                except AssertionError:
                    failures.append(f"{layout}: Shift+9 did not run its binding")
                if x.windows(tool_dialog):
                    failures.append(f"{layout}: Shift+9 ran the Shift+8 binding")
                    x.close(x.windows(tool_dialog)[0])
                    x.wait_no_window(tool_dialog)
            x.close(z.main_window())
            self.assertEqual(z.wait_exit(10), 0)
        self.assertEqual(failures, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
