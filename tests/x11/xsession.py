# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the built ZUBO on a private X server with a window manager, through real input.

An `XSession` starts Xvfb on a free display and openbox on it, and tears both down on exit. A
`Zubo` is one copy of the built program in a scratch folder (so its settings file, key file and
plug-ins are its own) with a private runtime folder (so its instance lock is its own). Input goes
through XTest with xdotool; windows are found by their exact captions; the screen is read from the
frame buffer file that Xvfb keeps. Every wait has a deadline. Only the Python standard library is
used, so any python3 runs it.
"""

import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time

DEFAULT_TIMEOUT = 15.0
POLL = 0.05


class XError(AssertionError):
    """A window, process or screen state did not come about within its deadline."""


def wait_until(what, predicate, timeout=DEFAULT_TIMEOUT):
    """Polls `predicate` until it returns something true, and returns that; raises at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise XError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(POLL)


def _ere_escape(text):
    # xdotool matches names with POSIX extended regular expressions.
    return re.sub(r'([.\[\]()*+?{}|^$\\])', r'\\\1', text)


class Screenshot:
    """The screen as Xvfb's frame buffer holds it (XWD, 24/32 bits per pixel)."""

    def __init__(self, data):
        (header_size,) = struct.unpack_from(">I", data, 0)
        order = ">" if header_size < 0x10000 else "<"
        h = struct.unpack_from(order + "25I", data, 0)
        self.width, self.height = h[4], h[5]
        self._lsb = h[7] == 0  # byte order of the pixels
        self._bpp, self._stride = h[11], h[12]
        ncolours = h[19]
        self._data = data
        self._base = h[0] + ncolours * 12
        if self._bpp not in (24, 32):
            raise XError(f"unexpected frame buffer depth {self._bpp}")

    def pixel(self, x, y):
        """(red, green, blue) of the screen pixel at (x, y)."""
        step = self._bpp // 8
        o = self._base + y * self._stride + x * step
        b = self._data[o:o + step]
        if self._lsb:
            return b[2], b[1], b[0]
        return (b[1], b[2], b[3]) if step == 4 else (b[0], b[1], b[2])

    def save_png(self, path, x=0, y=0, w=None, h=None):
        """Writes a part of the screen as PNG, for looking at a failure."""
        import zlib
        w = self.width - x if w is None else w
        h = self.height - y if h is None else h
        rows = bytearray()
        for r in range(y, y + h):
            rows.append(0)
            for c in range(x, x + w):
                rows.extend(self.pixel(c, r))

        def chunk(tag, body):
            return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))


class XSession:
    """Xvfb and openbox on a free display, for the life of a `with` block."""

    def __init__(self, width=1280, height=1024):
        self.size = (width, height)
        self.tmp = None
        self.display = None
        self._xvfb = None
        self._wm = None

    # --- life ---

    def __enter__(self):
        for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo"):
            if not shutil.which(tool):
                raise XError(f"{tool} is missing: run scripts/setup.sh")
        self.tmp = tempfile.mkdtemp(prefix="zubo-x11-")
        try:
            self._start_server()
            self._start_wm()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for proc in (self._wm, self._xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(5)
        if self.tmp and not os.environ.get("ZUBO_X11_KEEP"):
            shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def _start_server(self):
        fbdir = os.path.join(self.tmp, "fb")
        os.mkdir(fbdir)
        read_fd, write_fd = os.pipe()
        w, h = self.size
        # -displayfd: the server picks a free display and writes its number once it accepts clients.
        with open(os.path.join(self.tmp, "xvfb.log"), "wb") as log:
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{w}x{h}x24", "-nolisten", "tcp",
                 "-fbdir", fbdir, "-noreset"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(write_fd)
        text = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        try:
            while not text.endswith(b"\n"):
                if time.monotonic() > deadline or self._xvfb.poll() is not None:
                    raise XError("Xvfb did not start: " + self._log("xvfb.log"))
                ready, _, _ = select.select([read_fd], [], [], 0.2)
                if ready:
                    chunk = os.read(read_fd, 16)
                    if not chunk:
                        raise XError("Xvfb did not report a display: " + self._log("xvfb.log"))
                    text += chunk
        finally:
            os.close(read_fd)
        self.display = ":" + text.decode().strip()
        self._fbfile = os.path.join(fbdir, "Xvfb_screen0")

    def _start_wm(self):
        with open(os.path.join(self.tmp, "openbox.log"), "wb") as log:
            self._wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(), stdout=subprocess.DEVNULL,
                                        stderr=log)

        def wm_ready():
            if self._wm.poll() is not None:
                raise XError("openbox ended: " + self._log("openbox.log"))
            r = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in r.stdout

        wait_until("the window manager", wm_ready)

    def _log(self, name):
        try:
            with open(os.path.join(self.tmp, name), errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    # --- commands on the display ---

    def env(self, extra=None):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        e.pop("XAUTHORITY", None)
        if extra:
            e.update(extra)
        return e

    def run(self, args, check=True, timeout=DEFAULT_TIMEOUT):
        r = subprocess.run(args, env=self.env(), capture_output=True, text=True, timeout=timeout)
        if check and r.returncode != 0:
            raise XError(f"{' '.join(args)} failed ({r.returncode}): {r.stderr.strip()}")
        return r

    def xdotool(self, *args, check=True):
        return self.run(["xdotool", *[str(a) for a in args]], check=check).stdout

    # --- windows ---

    def search(self, pattern, visible=True):
        """Ids of the top-level windows whose name matches an extended regular expression (any case)."""
        # Top-level windows are children of the root or of a window manager's frame: searching no
        # deeper is many times faster than walking every widget's window.
        args = ["search", "--maxdepth", 2] + (["--onlyvisible"] if visible else []) + ["--name", pattern]
        return self.xdotool(*args, check=False)

    def windows(self, caption, visible=True):
        """Ids of the windows whose caption is exactly `caption` (mapped ones only when `visible`)."""
        out = self.search(f"^{_ere_escape(caption)}$", visible)
        ids = [int(w) for w in out.split()]
        # xdotool ignores case; the caption must match exactly.
        return [w for w in ids if self.window_name(w) == caption]

    def window_name(self, win):
        r = self.run(["xdotool", "getwindowname", str(win)], check=False)
        return r.stdout[:-1] if r.returncode == 0 and r.stdout.endswith("\n") else None

    def wait_window(self, caption, timeout=DEFAULT_TIMEOUT):
        """The one visible window captioned `caption`, once it is there."""
        ids = wait_until(f'a window "{caption}"', lambda: self.windows(caption), timeout)
        if len(ids) != 1:
            raise XError(f'{len(ids)} windows captioned "{caption}"')
        return ids[0]

    def wait_no_window(self, caption, visible=True, timeout=DEFAULT_TIMEOUT):
        wait_until(f'no {"visible " if visible else ""}window "{caption}"',
                   lambda: not self.windows(caption, visible), timeout)

    def geometry(self, win):
        """(x, y, width, height) of a window's inside, in screen pixels."""
        out = self.run(["xwininfo", "-id", str(win)]).stdout
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"))

    def popup(self, timeout=DEFAULT_TIMEOUT):
        """The visible pop-up (override-redirect) window, such as an open menu."""
        def find():
            for w in self.search(".*").split():
                info = self.run(["xwininfo", "-id", w], check=False).stdout
                if "Override Redirect State: yes" in info and "Map State: IsViewable" in info:
                    g = self.geometry(int(w))
                    if g[2] > 1 and g[3] > 1:
                        return int(w)
            return None
        return wait_until("a pop-up window", find, timeout)

    def active_window(self):
        out = self.xdotool("getactivewindow", check=False).strip()
        return int(out) if out else None

    def activate(self, win):
        """Activates a window through the window manager and waits until it has the focus."""
        self.xdotool("windowactivate", "--sync", win)
        wait_until("the window to become active", lambda: self.active_window() == win)

    def close(self, win):
        """Closes a window as a person does: activated, then Alt+F4, which openbox turns into a
        WM_DELETE_WINDOW message to the program."""
        self.activate(win)
        self.xdotool("key", "alt+F4")

    # --- input ---

    def click(self, win, x, y, button=1):
        """Moves the pointer to (x, y) inside `win` and clicks."""
        self.xdotool("mousemove", "--window", win, x, y)
        self.xdotool("click", button)

    def key(self, *keys):
        """Presses keys (xdotool names such as "Tab", "ctrl+z", or key codes) into the focused window."""
        self.xdotool("key", "--delay", 30, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 20, text)

    # --- screen ---

    def screenshot(self):
        with open(self._fbfile, "rb") as f:
            return Screenshot(f.read())

    def first_row_of(self, win, column, colour, run=8, timeout=DEFAULT_TIMEOUT):
        """The first row, inside `win` and from its top, that begins `run` rows whose pixels at
        `column` have `colour`: where an edit view starts below the window's menu and tool bars,
        found from what it shows."""
        def find():
            gx, gy, w, h = self.geometry(win)
            shot = self.screenshot()
            for y in range(h - run + 1):
                if all(shot.pixel(gx + column, gy + y + i) == colour for i in range(run)):
                    return (y,)  # a row of 0 is found too
            return None
        return wait_until(f"{run} pixels of {colour} in column {column}", find, timeout)[0]



def tool_position(folder, name):
    """The tool library's place in the program's tool list: the tools of its folder in name order."""
    return sorted(f for f in os.listdir(folder) if f.lower().endswith(".zbt")).index(name)

class Zubo:
    """One copy of the built program in a scratch folder, run on a session's display."""

    def __init__(self, session, out_dir=None, name="zubo", installed=None):
        self.session = session
        self._runs = 0
        self.proc = None
        if installed:
            # An installed program runs where it lies and keeps its files in the user's folder.
            self.exe = installed
            self.folder = os.path.dirname(installed)
            self.runtime = tempfile.mkdtemp(prefix="run-", dir=session.tmp)
            self.home = tempfile.mkdtemp(prefix="home-", dir=session.tmp)
            self.ini = os.path.join(self.home, ".config", "zubo", "zubo.ini")
            self.zkd = os.path.join(self.home, ".config", "zubo", "zubo.zkd")
            self._logdir = self.home
            return
        out_dir = out_dir or os.environ.get("ZUBO_OUT")
        if not out_dir or not os.path.isfile(os.path.join(out_dir, "zubo")):
            raise XError("ZUBO_OUT must name the folder of the built program")
        self.folder = tempfile.mkdtemp(prefix="prog-", dir=session.tmp)
        self.runtime = tempfile.mkdtemp(prefix="run-", dir=session.tmp)  # 0700: the lock folder
        self.home = tempfile.mkdtemp(prefix="home-", dir=session.tmp)
        # A copy, not a link: the program names its files after its own path.
        for f in os.listdir(out_dir):
            if f == "zubo" or f.endswith((".so", ".zbi", ".zbt")):
                shutil.copy2(os.path.join(out_dir, f), self.folder)
        self.exe = os.path.join(self.folder, "zubo")
        self.ini = os.path.join(self.folder, "zubo.ini")
        self.zkd = os.path.join(self.folder, "zubo.zkd")
        self._logdir = self.folder
        self.proc = None
        self._runs = 0

    def start(self, wait=True, args=(), extra=None):
        """Starts the program (with command-line `args`, and the variables of `extra` added to its
        environment); with `wait`, returns once its main window is shown."""
        if self.proc and self.proc.poll() is None:
            raise XError("the program is still running")
        self._runs += 1
        env = self.session.env({"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": self.runtime,
                                "HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                                "LANG": "C.UTF-8"})
        for k in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "SESSION_MANAGER"):
            env.pop(k, None)
        env.update(extra or {})
        with open(os.path.join(self._logdir, f"run{self._runs}.log"), "wb") as log:
            self.proc = subprocess.Popen([self.exe, *args], cwd=self.folder, env=env, stdout=log, stderr=log)
        if wait:
            return self.main_window()
        return None

    def run_second(self, args=(), timeout=DEFAULT_TIMEOUT):
        """Runs another start of the program beside the running one; returns its exit code."""
        env = self.session.env({"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": self.runtime,
                                "HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                                "LANG": "C.UTF-8"})
        return subprocess.run([self.exe, *args], cwd=self.folder, env=env, capture_output=True,
                              timeout=timeout).returncode

    def main_window(self, timeout=DEFAULT_TIMEOUT):
        return self.session.wait_window("ZUBO -Main-", timeout)

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The exit code, or None if the process is still running at the deadline."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def signal(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait(10)

    def log(self):
        with open(os.path.join(self._logdir, f"run{self._runs}.log"), errors="replace") as f:
            return f.read()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        return False

    # --- the main window, as a person works it ---

    def tab(self, index):
        """Clicks the index-th page tab of the main window (0 "ファイル" … 4 "その他")."""
        main = self.main_window()
        x0, y0, w, _ = self.session.geometry(main)
        # A tab under the pointer is drawn lighter: read the tab row with the pointer elsewhere.
        self.session.xdotool("mousemove", 0, 0)

        def captions():
            # The five captions, as a person sees them: columns of the tab row with dark glyph
            # pixels, in groups apart by more than the gaps between one caption's letters. The
            # tabs' own lines are mid grey and the selected caption sits a little higher.
            shot = self.session.screenshot()
            groups = []  # first and last column of each caption
            for x in range(w):
                if not any(sum(shot.pixel(x0 + x, y0 + y)) < 3 * 128 for y in range(3, 17)):
                    continue
                if groups and x - groups[-1][1] <= 6:
                    groups[-1][1] = x
                else:
                    groups.append([x, x])
            return groups if len(groups) == 5 else None

        found = wait_until("the five tab captions of the main window", captions, 5)
        self.session.click(main, (found[index][0] + found[index][1]) // 2, 10)

    # Where a page's top-left corner lies in the main window (below the tabs, inside the frame).
    PAGE_ORIGIN = (2, 23)

    def click_page(self, x, y, button=1):
        """Clicks the point (x, y) of the shown page of the main window, in the page's coordinates
        (those of the form: the document list at 0,0 298×132; ListKey at 0,0 133 wide, ListDo at
        135,0 162 wide, each as tall as its whole rows; "セット" at 204,160 48×17, "解除" at 254,160
        44×17)."""
        self.session.click(self.main_window(), self.PAGE_ORIGIN[0] + x, self.PAGE_ORIGIN[1] + y, button)

    def file_list_menu(self, x=150, y=100):
        """Right-clicks the document list at (x, y) of the page and returns the menu."""
        # A press that comes while a menu just closed can still go to that menu's grab and be
        # lost: press again when no menu came.
        for attempt in range(3):
            self.click_page(x, y, button=3)
            try:
                return Menu(self.session, self.session.popup(timeout=3))
            except XError:
                if attempt == 2:
                    raise

    def new_document(self, width=None, height=None):
        """"新規作成" from the document list's menu and OK in the new-image dialog; returns the
        caption of the new document's window."""
        before = set(self.session.search(".", visible=False).split())
        self.file_list_menu().choose(0)
        dlg = self.session.wait_window("ZUBO -New-")
        if width is not None or height is not None:
            raise NotImplementedError("sizes other than the default")
        self.session.activate(dlg)
        self.session.key("Return")
        self.session.wait_no_window("ZUBO -New-")

        def new_palette():
            for w in self.session.search("新規作成").split():
                name = self.session.window_name(int(w))
                if w not in before and name and name.startswith("新規作成"):
                    return name
            return None
        return wait_until("the new document's window", new_palette)


class Menu:
    """An open Qt pop-up menu, read from the screen: its items and separators, their places and
    whether each is enabled (enabled captions are drawn in dark text, disabled ones in grey)."""

    def __init__(self, session, win):
        self.session = session
        self.win = win
        # Read until two readings agree, so a menu still being drawn is not taken for the whole.
        last = [None]

        def settled():
            if not self._read():
                return False
            seen = (self.items, self.separators)
            same, last[0] = seen == last[0], seen
            return same

        wait_until("the menu to be drawn", settled, 5)

    def _read(self):
        x0, y0, w, h = self.session.geometry(self.win)
        shot = self.session.screenshot()
        bg = shot.pixel(x0 + w - 3, y0 + h // 2)
        items, separators = [], []
        run_top = run_bottom = None
        darkest = None
        for y in range(2, h - 2):
            line = [shot.pixel(x0 + x, y0 + y) for x in range(8, w - 8)]
            if len(set(line)) == 1:
                if line[0] != bg:
                    separators.append(y)  # a separator: one colour across, unlike the background
                continue
            # Text: rows with ink, closed when a gap of more than a few blank rows follows.
            ink = min(sum(p) for p in line)
            if run_bottom is not None and y - run_bottom > 3:
                items.append(((run_top + run_bottom) // 2, darkest))
                run_top = None
            if run_top is None:
                run_top, darkest = y, ink
            run_bottom, darkest = y, min(darkest, ink)
        if run_top is not None:
            items.append(((run_top + run_bottom) // 2, darkest))
        if not items:
            return None
        # Enabled captions are drawn near black, disabled ones in light grey.
        self.items = [{"y": y, "enabled": d < 3 * 100} for y, d in items]
        self.separators = separators
        return True

    def enabled(self):
        """Enabled state of each item (separators not counted), top first."""
        return [i["enabled"] for i in self.items]

    def choose(self, index):
        """Clicks the index-th item (separators not counted)."""
        self.session.click(self.win, 30, self.items[index]["y"])

    def dismiss(self):
        self.session.key("Escape")
        wait_until("the menu to close", lambda: not _viewable(self.session, self.win), 5)


def _viewable(session, win):
    r = session.run(["xwininfo", "-id", str(win)], check=False)
    return r.returncode == 0 and "IsViewable" in r.stdout

