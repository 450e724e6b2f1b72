// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the time from starting the built program to its main window being mapped, beside a bare
// Qt Widgets window showing one short Latin label (so its font system starts too), built in the same
// tree, both under a private Xvfb without a window manager. The runs alternate; each program is
// ended (as from outside) and waited for before the next starts.
// The X connection watches the root window, so the map is seen the moment the server makes it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness.h"

namespace {

// Xvfb on a display of its own choosing; ended with the object.
class PrivateServer {
public:
    PrivateServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char text[32] = {};
        std::size_t got = 0;
        while (got < sizeof text - 1) {
            const ssize_t n = read(fds[0], text + got, sizeof text - 1 - got);
            if (n <= 0 || text[got + n - 1] == '\n') {
                got += n > 0 ? std::size_t(n) : 0;
                break;
            }
            got += std::size_t(n);
        }
        close(fds[0]);
        if (got > 0) m_display = ":" + std::string(text, got - (text[got - 1] == '\n'));
    }
    ~PrivateServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Starts `program` and returns the seconds until a top-level window titled `title` is mapped; the
// program is then asked to end and waited for. Negative when it never showed one.
double timeToMap(Display* dpy, const std::string& program, const char* title) {
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
    }
    const double t0 = bench::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    double seconds = -1;
    const int fd = ConnectionNumber(dpy);
    while (seconds < 0 && bench::now() - t0 < 20) {
        if (!XPending(dpy)) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 100);
            if (!XPending(dpy)) {
                if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
                continue;
            }
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type != MapNotify || e.xmap.override_redirect) continue;
        const double at = bench::now();
        char* name = nullptr;
        if (XFetchName(dpy, e.xmap.window, &name) && name) {
            if (std::string(name) == title) seconds = at - t0;
            XFree(name);
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return seconds;
}

}  // namespace

int main() {
    if (!bench::wanted("start-up")) return 0;
    // A home and a runtime folder of its own, so that an instance the user runs meanwhile is not
    // taken for this one (its lock lives in the runtime folder).
    const std::filesystem::path home = std::filesystem::path(ZUBO_BENCH_SCRATCH) / "startup-home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");

    PrivateServer server;
    if (server.display().empty()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    Display* dpy = XOpenDisplay(server.display().c_str());
    if (!dpy) {
        std::fprintf(stderr, "could not open %s\n", server.display().c_str());
        return 1;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);

    const std::string zubo = std::string(ZUBO_OUT) + "/zubo";
    const std::string bare = std::string(ZUBO_OUT) + "/startup_bare";
    auto run = [&](const std::string& program, const char* title) {
        const double t = timeToMap(dpy, program, title);
        if (t < 0) {
            std::fprintf(stderr, "%s showed no window \"%s\"\n", program.c_str(), title);
            std::exit(1);
        }
        return t;
    };
    const bench::Pair p = bench::measure(
        bench::reps(7), [&] { return run(zubo, "ZUBO -Main-"); }, [&] { return run(bare, "bare"); });
    bench::row("start-up to the main window mapped (Xvfb) vs a bare Qt window with one label", p, 1e3, "ms",
               1.2);
    XCloseDisplay(dpy);
    std::filesystem::remove_all(home);
    return 0;
}
