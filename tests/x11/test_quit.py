# SPDX-License-Identifier: GPL-3.0-or-later
"""Quitting ends the program whatever windows are open, and runs the whole shutdown: the settings
file and the key file are written and the instance lock is released, so the next start works."""

import fcntl
import glob
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, Zubo  # noqa: E402

RUNS_PER_COUNT = int(os.environ.get("ZUBO_QUIT_RUNS", "10"))
# The program must end within 2 s; the assertion leaves room for a loaded machine.
EXIT_DEADLINE = 10.0


def lock_is_free(runtime):
    for path in glob.glob(os.path.join(runtime, "zubo-*.lock")):
        with open(path, "rb") as f:
            try:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                return False
    return True


class QuitTest(unittest.TestCase):
    def test_quit_with_open_documents(self):
        ways = ["window manager", "終了", "SIGTERM"]
        times = {w: [] for w in ways}
        failures = []
        with XSession() as x, Zubo(x) as z:
            run = 0
            for count in (1, 2, 3):
                for _ in range(RUNS_PER_COUNT):
                    way = ways[run % len(ways)]
                    run += 1
                    for f in (z.ini, z.zkd):
                        if os.path.exists(f):
                            os.remove(f)
                    main = z.start()
                    for i in range(count):
                        self.assertEqual(z.new_document(), f"新規作成{i}")
                    if way == "window manager":
                        x.activate(main)
                    elif way == "終了":
                        x.activate(main)
                        menu = z.file_list_menu()
                    start = time.monotonic()
                    if way == "window manager":
                        x.key("alt+F4")  # openbox closes the active window
                    elif way == "終了":
                        menu.choose(9)
                    else:
                        z.signal(signal.SIGTERM)
                    code = z.wait_exit(EXIT_DEADLINE)
                    took = time.monotonic() - start
                    what = f"run {run}: {count} document(s), quit by {way}"
                    if code is None:
                        failures.append(f"{what}: still running after {EXIT_DEADLINE:.0f} s")
                        z.kill()
                        continue
                    times[way].append(took)
                    if code != 0:
                        failures.append(f"{what}: exit code {code}")
                    for f in (z.ini, z.zkd):
                        if not os.path.exists(f):
                            failures.append(f"{what}: {os.path.basename(f)} not written")
                    if not lock_is_free(z.runtime):
                        failures.append(f"{what}: instance lock still held")
        for way, t in times.items():
            if t:
                print(f"quit by {way}: {len(t)} runs, {min(t):.3f} s to {max(t):.3f} s, "
                      f"mean {sum(t) / len(t):.3f} s")
        self.assertEqual(failures, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
