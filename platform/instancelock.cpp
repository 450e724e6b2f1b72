// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// The per-user runtime folder when it is sound (absolute, ours, not open to others), else /tmp.
std::string lockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        struct stat st;
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 022) == 0)
            return runtime;
    }
    return "/tmp";
}

}  // namespace

std::string instanceFile(const std::string& name, const std::string& suffix) {
    // The name becomes part of a file name: keep it to harmless characters.
    std::string safe;
    for (char c : name.substr(0, 64)) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
        safe += ok ? c : '_';
    }
    return lockFolder() + "/zubo-" + safe + "-" + std::to_string(::getuid()) + suffix;
}

InstanceLock InstanceLock::acquire(const std::string& name) {
    const std::string path = instanceFile(name, ".lock");
    // O_NOFOLLOW: in /tmp another user could plant a link to a file of ours.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return {};
    // A file someone else made for us is not ours to trust; flock works on any regular file.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return {};
    }
    // The kernel drops the lock with the last descriptor, so it ends with the process however it ends.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return {};
    }
    return InstanceLock(fd);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void InstanceLock::release() {
    // The file stays: removing it would let a third process lock a new file while a second still
    // waits on the old one.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace platform
