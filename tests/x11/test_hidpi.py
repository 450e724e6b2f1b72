# SPDX-License-Identifier: GPL-3.0-or-later
"""At a scale factor of 2 the windows are twice the size, and the edit view shows each image pixel as
a uniform block of whole screen pixels in exactly its palette colour: nothing smoothed or blended. A
desktop's fractional scale is rounded to a whole one, so the blocks stay square and even there too.
With ZUBO_SHOTS set, the edit windows at scale 1 and 2 are saved there as PNGs."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo, wait_until  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fileplugins", "fixtures")
NAME = "gimp_200col_64x40"
W, H = 64, 40


def expected_colours():
    """The screen colour of each image pixel, top row first, from the decoded fixture."""
    with open(os.path.join(FIXTURES, NAME + ".idx"), "rb") as f:
        idx = f.read()
    with open(os.path.join(FIXTURES, NAME + ".pal"), "rb") as f:
        pal = f.read()
    return [(pal[i * 4 + 2], pal[i * 4 + 1], pal[i * 4]) for i in idx]


class HiDpiTest(unittest.TestCase):
    def find_image(self, shot, win, geometry, scale):
        """The screen point where the image's top-left pixel block starts inside the edit window."""
        want = expected_colours()
        gx, gy, w, h = geometry
        # Probe pixels spread over the picture, then all of them.
        probes = [(x, y) for y in range(0, H, 7) for x in range(0, W, 5)]
        for oy in range(gy, gy + h - H * scale):
            for ox in range(gx, gx + w - W * scale):
                if all(shot.pixel(ox + x * scale, oy + y * scale) == want[y * W + x] for x, y in probes):
                    return ox, oy
        return None

    def run_at(self, environment, shots=None, dpi=None):
        with XSession() as x, Zubo(x) as z:
            if dpi:
                # What a desktop's scale setting writes for X programs: Xft.dpi in the root's resources.
                x.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                       f"Xft.dpi:\t{dpi}\n"])
            path = os.path.join(z.folder, NAME + ".bmp")
            shutil.copy(os.path.join(FIXTURES, NAME + ".bmp"), path)
            main = z.start(args=[path], extra=environment)
            width, height = x.geometry(main)[2:]
            factor = width // 306
            self.assertEqual((width, height), (306 * factor, 201 * factor), "a whole scale")
            edit = x.wait_window(path)
            x.activate(edit)
            geometry = x.geometry(edit)
            want = expected_colours()
            found = [None]

            def drawn():
                shot = x.screenshot()
                found[0] = self.find_image(shot, edit, geometry, factor)
                return shot if found[0] else None

            shot = wait_until("the image in the edit view", drawn)
            ox, oy = found[0]
            # Every screen pixel of every block shows its image pixel's palette colour exactly.
            wrong = [(x_, y_, dx, dy, shot.pixel(ox + x_ * factor + dx, oy + y_ * factor + dy), want[y_ * W + x_])
                     for y_ in range(H) for x_ in range(W) for dy in range(factor) for dx in range(factor)
                     if shot.pixel(ox + x_ * factor + dx, oy + y_ * factor + dy) != want[y_ * W + x_]]
            self.assertEqual(wrong[:5], [], f"{len(wrong)} screen pixels differ")
            if shots:
                os.makedirs(shots, exist_ok=True)
                gx, gy, w, h = geometry
                shot.save_png(os.path.join(shots, f"hidpi-scale{factor}.png"), gx, gy, w, h)
            x.close(main)
            self.assertEqual(z.wait_exit(10), 0)
            return factor

    def test_scale_2(self):
        self.assertEqual(self.run_at({"QT_SCALE_FACTOR": "2"}, os.environ.get("ZUBO_SHOTS")), 2)

    def test_scale_1(self):
        self.assertEqual(self.run_at({}, os.environ.get("ZUBO_SHOTS")), 1)

    def test_fractional_desktop_scale(self):
        # A desktop scaled by 1.5 (144 dpi) is shown at 2.
        self.assertEqual(self.run_at({}, dpi=144), 2)


if __name__ == "__main__":
    unittest.main()
