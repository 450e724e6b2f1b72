# SPDX-License-Identifier: GPL-3.0-or-later
"""Files named on the command line open as documents; a later start with files hands them to the
running instance, which opens them and comes forward, and ends; one without files ends with 1 and
changes nothing. Named files that cannot be opened are named in one box, and the rest still open."""

import os
import shutil
import sys
import time
import unittest
from urllib.parse import quote

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "fileplugins", "fixtures", "gimp_200col_64x40.bmp")


class OpenFromOutsideTest(unittest.TestCase):
    def test_command_line_and_second_start(self):
        with XSession() as x, Zubo(x) as z:
            files = os.path.join(z.folder, "files")
            os.mkdir(files)
            first = os.path.join(files, "first.bmp")
            second = os.path.join(files, "絵 2.bmp")  # a name a desktop passes percent-encoded
            third = os.path.join(files, "third.bmp")
            for f in (first, second, third):
                shutil.copy(FIXTURE, f)

            # Relative to the working folder, as a shell passes it.
            z.start(args=[os.path.relpath(first, z.folder)])
            x.wait_window("first.bmp")
            x.wait_window(first)  # its edit window, captioned with the whole path

            # A desktop's "Open with" passes a file:// address; the running instance opens it.
            main = z.main_window()
            x.xdotool("windowminimize", main)
            code = z.run_second(["file://" + quote(second), third])
            self.assertEqual(code, 0)
            x.wait_window("絵 2.bmp")
            x.wait_window("third.bmp")
            wait_until("the main window to come forward", lambda: main in x.windows("ZUBO -Main-"))
            self.assertTrue(z.running())

            # Without files a second start ends at once with 1 and opens nothing.
            before = len(x.search("\\.bmp$").split())
            self.assertEqual(z.run_second([]), 1)
            time.sleep(0.5)
            self.assertEqual(len(x.search("\\.bmp$").split()), before)

            x.close(main)
            self.assertEqual(z.wait_exit(10), 0)
            # The user's files are where they were, unchanged.
            for f in (first, second, third):
                with open(f, "rb") as a, open(FIXTURE, "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def close_box(self, x):
        """Answers the one box that names the files that could not be opened."""
        box = x.wait_window("ZUBO")
        x.activate(box)
        x.key("Return")
        x.wait_no_window("ZUBO")

    def test_files_that_cannot_be_opened(self):
        with XSession() as x, Zubo(x) as z:
            real = os.path.join(z.folder, "real.bmp")
            later = os.path.join(z.folder, "later.bmp")
            for f in (real, later):
                shutil.copy(FIXTURE, f)

            # A missing file before a real one: the real one opens, and one box names the other.
            z.start(args=["missing.bmp", real])
            x.wait_window("real.bmp")
            self.close_box(x)

            # Handed to the running instance: the same.
            self.assertEqual(z.run_second([os.path.join(z.folder, "gone.bmp"), later]), 0)
            x.wait_window("later.bmp")
            self.close_box(x)
            x.close(z.main_window())
            self.assertEqual(z.wait_exit(10), 0)

            # Only missing files: the program starts empty, and says so.
            main = z.start(args=["missing.bmp", "gone.bmp"])
            self.close_box(x)
            time.sleep(0.5)
            self.assertEqual(x.search("\\.bmp$").split(), [])
            x.close(main)
            self.assertEqual(z.wait_exit(10), 0)

    def test_no_instance_to_hand_files_to(self):
        # With the lock held by no program that listens, a start with files does not hang.
        with XSession() as x, Zubo(x) as z:
            import fcntl
            lock = os.path.join(z.runtime, f"zubo-ZUBOMUTEX-{os.getuid()}.lock")
            with open(lock, "wb") as f:
                fcntl.flock(f, fcntl.LOCK_EX)
                start = time.monotonic()
                self.assertEqual(z.run_second([FIXTURE], timeout=30), 1)
                self.assertLess(time.monotonic() - start, 20)


if __name__ == "__main__":
    unittest.main(verbosity=2)
