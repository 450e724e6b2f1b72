# SPDX-License-Identifier: GPL-3.0-or-later
"""New windows do not open on top of one another: each document window a step from the one before,
and each document's edit window beside its document window, never over it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo  # noqa: E402


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


class PlacementTest(unittest.TestCase):
    def test_three_documents(self):
        with XSession() as x, Zubo(x) as z:
            main = z.start()
            docs, edits = [], []
            for _ in range(3):
                caption = z.new_document()
                docs.append(x.geometry(x.wait_window(caption)))
                edits.append(x.geometry(x.wait_window(os.path.join(z.folder, caption))))
            screen = (0, 0) + x.size
            for i, (doc, edit) in enumerate(zip(docs, edits)):
                self.assertFalse(overlap(doc, edit), f"document {i}: edit window {edit} over {doc}")
                for w in (doc, edit):
                    self.assertTrue(overlap(w, screen) and w[0] >= 0 and w[1] >= 0, f"{w} off the screen")
            for i in range(3):
                for j in range(i + 1, 3):
                    self.assertNotEqual(docs[i], docs[j])
                    self.assertNotEqual(edits[i], edits[j])
            # Each later document window a step right of and below the one before.
            for a, b in zip(docs, docs[1:]):
                self.assertGreater(b[0], a[0])
                self.assertGreater(b[1], a[1])
            x.close(main)
            self.assertEqual(z.wait_exit(10), 0)


if __name__ == "__main__":
    unittest.main()
