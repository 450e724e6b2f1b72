# SPDX-License-Identifier: GPL-3.0-or-later
"""The key page binds only a key the user selected. Opening the page while the focus is on the
document list gives the key list the focus, which makes its first line ("Left") current without
selecting it; an action and "セット" must then bind nothing."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo  # noqa: E402

# Places on the "キー設定" page, in its own coordinates: a line near the top of ListKey ("Left" when
# not scrolled) and of ListDo, and the "セット" button.
KEY_LINE = (40, 8)
ACTION_LINE = (200, 10)
SET_BUTTON = (228, 168)
VK_LEFT = 0x25


def bindings(path):
    with open(path, "rb") as f:
        data = f.read()
    return [struct.unpack_from("<HHi", data, i) for i in range(0, len(data) - len(data) % 8, 8)]


class KeyPageTest(unittest.TestCase):
    def test_binds_only_a_selected_key(self):
        with XSession() as x, Zubo(x) as z:
            with open(z.zkd, "wb"):
                pass  # an empty key file is read as it is: no suggested set
            main = z.start()
            z.click_page(150, 100)  # the empty document list takes the focus
            z.tab(2)  # and hands it on to the key list
            z.click_page(*ACTION_LINE)
            z.click_page(*SET_BUTTON)
            x.close(main)
            self.assertEqual(z.wait_exit(10), 0)
            self.assertEqual(bindings(z.zkd), [])

            # With "Left" clicked, the same clicks bind it.
            main = z.start()
            z.tab(2)
            z.click_page(*KEY_LINE)
            z.click_page(*ACTION_LINE)
            z.click_page(*SET_BUTTON)
            x.close(main)
            self.assertEqual(z.wait_exit(10), 0)
            written = bindings(z.zkd)
            self.assertEqual(len(written), 1)
            modifiers, key, action = written[0]
            self.assertEqual((modifiers, key), (0, VK_LEFT))
            self.assertTrue(0 <= action <= 46, action)


if __name__ == "__main__":
    unittest.main(verbosity=2)
