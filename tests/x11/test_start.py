# SPDX-License-Identifier: GPL-3.0-or-later
"""The built program on a real X server: it starts with its main window, a second copy started
while it runs ends at once with exit code 1, and closing the main window through the window manager
ends it with the settings file and the key file written beside it."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo  # noqa: E402


class StartTest(unittest.TestCase):
    def test_single_instance_and_close(self):
        with XSession() as x, Zubo(x) as z:
            main = z.start()
            second = subprocess.run([z.exe], env=x.env({"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": z.runtime}),
                                    timeout=30, capture_output=True)
            self.assertEqual(second.returncode, 1)
            self.assertEqual(len(x.windows("ZUBO -Main-")), 1)
            self.assertTrue(z.running())

            x.close(main)
            self.assertEqual(z.wait_exit(10), 0, z.log())
            with open(z.ini, encoding="utf-8") as f:
                self.assertIn("[SYSTEM]", f.read())
            self.assertTrue(os.path.exists(z.zkd))


if __name__ == "__main__":
    unittest.main(verbosity=2)
