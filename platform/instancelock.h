// SPDX-License-Identifier: GPL-3.0-or-later
// A system-wide named lock: held while the owner lives, released when the process ends for any reason.
#pragma once

#include <string>

namespace platform {

// The file of the instance named `name` with `suffix` (".lock", ".sock"): named after `name` and
// the user id, in $XDG_RUNTIME_DIR when that is a private folder of the user, else in /tmp.
std::string instanceFile(const std::string& name, const std::string& suffix);

class InstanceLock {
public:
    InstanceLock() = default;
    // Takes the lock `name` for this user; empty when another process holds it or it cannot be made.
    // It is an exclusive flock on instanceFile(name, ".lock").
    static InstanceLock acquire(const std::string& name);
    explicit operator bool() const { return m_fd >= 0; }

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    InstanceLock(InstanceLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    ~InstanceLock() { release(); }
    void release();

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace platform
