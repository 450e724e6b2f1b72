# SPDX-License-Identifier: GPL-3.0-or-later
"""The main window and the document window are fixed dialog frames: no minimise or maximise box and no
such function in their Motif hints, size hints that pin the size, so the window manager offers no
resizing or maximising (openbox keeps minimising, by keyboard, for every window). The pages are saved as
pictures beside the build when ZUBO_SHOTS names a folder, to look at the captions."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo, wait_until  # noqa: E402

FORBIDDEN = ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT")
# _MOTIF_WM_HINTS: flags, functions, decorations.
MWM_FLAGS_FUNCTIONS, MWM_FLAGS_DECORATIONS = 1, 2
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 1, 8, 16
MWM_DECOR_ALL, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 1, 32, 64


def allowed_actions(x, win):
    out = x.run(["xprop", "-id", str(win), "_NET_WM_ALLOWED_ACTIONS"]).stdout
    return set(a.strip() for a in out.split("=", 1)[1].split(",")) if "=" in out else set()


def motif_hints(x, win):
    out = x.run(["xprop", "-id", str(win), "_MOTIF_WM_HINTS"]).stdout
    return [int(v, 16) for v in out.split("=", 1)[1].split(",")] if "=" in out else None


def size_hints(x, win):
    """(minimum size, maximum size) from WM_NORMAL_HINTS, each None when not given."""
    out = x.run(["xprop", "-id", str(win), "WM_NORMAL_HINTS"]).stdout
    found = {}
    for line in out.splitlines():
        line = line.strip()
        for key in ("program specified minimum size", "program specified maximum size"):
            if line.startswith(key + ":"):
                w, h = line.split(":", 1)[1].split(" by ")
                found[key.split()[2]] = (int(w), int(h))
    return found.get("minimum"), found.get("maximum")


def save(x, win, path):
    """Saves a window with its frame once two readings of the screen agree."""
    gx, gy, w, h = x.geometry(win)
    box = (max(gx - 8, 0), max(gy - 30, 0), w + 16, h + 38)
    last = [None]

    def settled():
        shot = x.screenshot()
        rows = [bytes(sum((shot.pixel(c, r) for c in range(box[0], box[0] + box[2], 3)), ()))
                for r in range(box[1], box[1] + box[3], 3)]
        same, last[0] = rows == last[0], rows
        return shot if same else None

    wait_until("the window to be drawn", settled).save_png(path, *box)


class FramesTest(unittest.TestCase):
    def check_fixed(self, x, win, size):
        # The window manager sets the allowed actions once it manages the window.
        actions = wait_until("the allowed actions", lambda: allowed_actions(x, win))
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertEqual(actions & set(FORBIDDEN), set())
        self.assertEqual(size_hints(x, win), (size, size))
        flags, functions, decorations = motif_hints(x, win)[:3]
        self.assertTrue(flags & MWM_FLAGS_FUNCTIONS and flags & MWM_FLAGS_DECORATIONS)
        # ALL inverts the meaning of the other bits.
        self.assertEqual(functions & (MWM_FUNC_ALL | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), 0)
        self.assertEqual(decorations & (MWM_DECOR_ALL | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), 0)
        self.assertEqual(x.geometry(win)[2:], size)

    def test_fixed_frames(self):
        shots = os.environ.get("ZUBO_SHOTS")
        with XSession() as x, Zubo(x) as z:
            main = z.start()
            self.check_fixed(x, main, (306, 201))
            doc = x.wait_window(z.new_document())
            self.check_fixed(x, doc, (265, 393))

            # A resize through the window manager leaves both as they are.
            for win, size in ((main, (306, 201)), (doc, (265, 393))):
                x.xdotool("windowsize", win, 500, 500)
                x.run(["xprop", "-id", str(win), "WM_NAME"])  # a round trip after the request
                self.assertEqual(x.geometry(win)[2:], size)

            if shots:
                os.makedirs(shots, exist_ok=True)
                for i in range(5):
                    z.tab(i)
                    save(x, main, os.path.join(shots, f"main-page{i}.png"))
                x.activate(doc)
                x.click(doc, 160, 10)  # the "オプション" tab
                save(x, doc, os.path.join(shots, "document-options.png"))
                # Saved under a new name, the document tells so in a box titled "ZUBO -Palette-".
                z.tab(0)
                z.click_page(40, 6)  # the document's line
                z.file_list_menu().choose(3)  # "別名セーブ"
                dialog = wait_until("the file dialog", lambda: x.active_window() not in (None, main, doc))
                x.type(os.path.join(z.folder, "saved.bmp"))
                x.key("Return")
                box = x.wait_window("ZUBO -Palette-")
                self.assertNotEqual(box, dialog)
                save(x, box, os.path.join(shots, "saved-box.png"))
                x.activate(box)
                x.key("Return")
                x.wait_no_window("ZUBO -Palette-")

            x.close(main)
            self.assertEqual(z.wait_exit(10), 0)


if __name__ == "__main__":
    unittest.main()
