# SPDX-License-Identifier: GPL-3.0-or-later
"""The document list acts on the line the user selected, never on one that only became current
because the list got the focus (Tab, a pop-up menu closing): such a line shows no hidden document
and enables no command for it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo  # noqa: E402

# PopFile's items, separators not counted: 新規作成, ロード, セーブ, 別名セーブ, 分割セーブ, 別名分割セーブ,
# すべて上書きセーブ, すべて分割上書きセーブ, エディット終了, 終了.
NOTHING_SELECTED = [True, True, False, False, False, False, True, True, False, True]
SELECTED = [True] * 10
LINE_HEIGHT = 16  # enough to hit the second line of the list


class DocumentListTest(unittest.TestCase):
    def test_focus_selects_nothing(self):
        with XSession() as x, Zubo(x) as z:
            main = z.start()
            self.assertEqual(z.new_document(), "新規作成0")
            self.assertEqual(z.new_document(), "新規作成1")
            # The first document's window is closed, which only hides it.
            x.close(x.wait_window("新規作成0"))
            x.wait_no_window("新規作成0")

            # Tab walks the focus through the main window's controls, the list among them.
            x.activate(main)
            x.key(*["Tab"] * 6)
            # The menu opens after the keys were handled; its state is that of the list.
            menu = z.file_list_menu()
            self.assertEqual(menu.enabled(), NOTHING_SELECTED)
            self.assertEqual(x.windows("新規作成0"), [])
            # Closing the menu gives the focus back to the list.
            menu.dismiss()
            menu = z.file_list_menu()
            self.assertEqual(menu.enabled(), NOTHING_SELECTED)
            # "エディット終了" is disabled: clicking it closes nothing.
            menu.choose(8)
            menu.dismiss()
            self.assertEqual(x.windows("新規作成0"), [])
            self.assertEqual(len(x.windows("新規作成0", visible=False)), 1)

            # A click selects: the hidden document comes back and the commands apply to it.
            x.activate(main)
            z.click_page(40, LINE_HEIGHT // 2)
            x.wait_window("新規作成0")
            x.activate(main)
            menu = z.file_list_menu()
            self.assertEqual(menu.enabled(), SELECTED)
            menu.choose(8)  # "エディット終了" on the selected first document
            x.wait_no_window("新規作成0", visible=False)
            self.assertEqual(len(x.windows("新規作成1")), 1)

            x.close(main)
            self.assertEqual(z.wait_exit(10), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
