# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed program works from a standard prefix: `cmake --install` into a scratch prefix,
then the installed program, started there, finds its platform libraries and plug-ins, opens a file
named on its command line, and keeps its settings in the user's folder across a restart."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "fileplugins", "fixtures", "gimp_200col_64x40.bmp")


class InstallTest(unittest.TestCase):
    def test_installed_program(self):
        build = os.environ["ZUBO_BUILD"]
        with tempfile.TemporaryDirectory(prefix="zubo-prefix-") as prefix:
            subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            for path in ("bin/zubo", "lib/zubo/libzplatform.so", "lib/zubo/libzplatformwidgets.so",
                         "lib/zubo/plugins/dibport.zbi",
                         "lib/zubo/plugins/inkline.zbt", "share/applications/zubo.desktop",
                         "share/icons/hicolor/scalable/apps/zubo.svg", "share/man/man1/zubo.1",
                         "share/doc/zubo/copyright"):
                self.assertTrue(os.path.exists(os.path.join(prefix, path)), path)
            # zubo-cli, installed beside it, finds the installed plug-ins by itself.
            cli = subprocess.run([os.path.join(prefix, "bin", "zubo-cli"), "info", FIXTURE],
                                 capture_output=True, text=True)
            self.assertEqual(cli.returncode, 0, cli.stderr)
            self.assertIn("64", cli.stdout)
            self.assertTrue(os.path.exists(os.path.join(prefix, "share/man/man1/zubo-cli.1")))
            self.assertTrue(os.path.exists(os.path.join(prefix, "lib/zubo/plugins/pngport.zbi")))
            self.assertTrue(os.path.exists(os.path.join(prefix, "lib/zubo/plugins/gifport.zbi")))
            with open(os.path.join(prefix, "share/applications/zubo.desktop")) as f:
                desktop = f.read()
            self.assertIn("Exec=zubo %F", desktop)
            self.assertIn("image/bmp;", desktop)
            self.assertIn("image/png;", desktop)
            self.assertIn("image/gif;", desktop)

            with XSession() as x, Zubo(x, installed=os.path.join(prefix, "bin", "zubo")) as z:
                z.start(args=[FIXTURE])
                x.wait_window("gimp_200col_64x40.bmp")  # read through the installed BMP plug-in
                x.close(z.main_window())
                self.assertEqual(z.wait_exit(10), 0, z.log())
                with open(z.ini, encoding="utf-8") as f:
                    ini = f.read()
                self.assertIn("PLGF=" + os.path.join(prefix, "lib/zubo/plugins"), ini)
                self.assertFalse(os.path.exists(os.path.join(prefix, "bin", "zubo.ini")))
                self.assertTrue(os.path.exists(z.zkd))

                # A setting changed in the file is read at the next start and written back.
                with open(z.ini, "w", encoding="utf-8") as f:
                    f.write(ini.replace("UNDO=50", "UNDO=7"))
                z.start()
                x.close(z.main_window())
                self.assertEqual(z.wait_exit(10), 0, z.log())
                with open(z.ini, encoding="utf-8") as f:
                    self.assertIn("UNDO=7", f.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
