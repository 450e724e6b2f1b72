// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/unprivileged.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace testing_support {

namespace {

// The ids the child switches to; giveToUnprivileged hands files to the same pair.
struct User {
    uid_t uid;
    gid_t gid;
};

// A process that is not root keeps its own effective ids, so the child and the files it is given
// stay with the current user.
User unprivilegedUser() {
    if (geteuid() != 0) return {geteuid(), getegid()};
    // The nobody account; its ids where the system has no entry for it.
    User user{65534, 65534};
    if (const passwd* pw = getpwnam("nobody")) user = {pw->pw_uid, pw->pw_gid};
    // A nogroup entry replaces nobody's primary group; with neither entry both ids stay 65534.
    if (const group* gr = getgrnam("nogroup")) user.gid = gr->gr_gid;
    return user;
}

bool dropPrivileges() {
    if (geteuid() != 0) return true;
    const User user = unprivilegedUser();
    // Groups and gid change first: once setuid leaves root, the process may no longer change them.
    // The last two tests confirm that the effective ids really moved.
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0 &&
           geteuid() == user.uid && getegid() == user.gid;
}

}  // namespace

std::string unprivilegedUnavailable() {
    // Root is always dropped in the child, so only a caller that is not root needs the probe
    // below.
    if (geteuid() == 0) return {};
    // An ordinary user is unprivileged already, unless permission bits do not stop them.
    char tmpl[] = "/tmp/zubo-perm-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return std::string("no scratch file: ") + std::strerror(errno);
    ::close(fd);
    std::string reason;
    // A writable open of a mode-0444 file succeeds only when permission bits are bypassed; if
    // chmod fails, the reason stays empty.
    if (chmod(tmpl, 0444) == 0) {
        const int probe = ::open(tmpl, O_WRONLY | O_CLOEXEC);
        if (probe >= 0) {
            ::close(probe);
            reason = "this user may write a read-only file, so permission checks cannot be tested";
        }
    }
    ::unlink(tmpl);
    return reason;
}

bool giveToUnprivileged(const std::string& path) {
    if (geteuid() != 0) return true;
    const User user = unprivilegedUser();
    // lchown changes a symbolic link itself rather than what it points to.
    return lchown(path.c_str(), user.uid, user.gid) == 0;
}

int runUnprivileged(const std::function<int()>& body, std::string* why) {
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of any program that body may exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (why) *why = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        if (why) *why = std::string("fork: ") + std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return -1;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        // One byte tells the parent the drop worked; without it the exit status means nothing.
        if (!dropPrivileges()) _exit(0);
        const char ok = 1;
        if (::write(pipeFds[1], &ok, 1) != 1) _exit(0);
        ::close(pipeFds[1]);
        // Only the low 8 bits survive as an exit status; 257 becomes 1.
        _exit(body() & 0xff);
    }
    ::close(pipeFds[1]);
    char dropped = 0;
    ssize_t got;
    // Read returns 1 only if the child wrote its byte; 0 means the child exited without writing
    // it.
    do got = ::read(pipeFds[0], &dropped, 1);
    while (got < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The missing byte is checked before the status, so a failed drop is never read as body's
    // result.
    if (got != 1) {
        if (why) *why = "the child could not drop to an unprivileged user";
        return -1;
    }
    if (!WIFEXITED(status)) {
        if (why) *why = "the child ended abnormally (signal " + std::to_string(WTERMSIG(status)) + ")";
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace testing_support
