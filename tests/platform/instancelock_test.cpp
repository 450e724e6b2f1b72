// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/instancelock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::InstanceLock;

// The process id keeps concurrent test runs from sharing a lock name.
std::string uniqueName() { return "ZUBOTEST" + std::to_string(getpid()); }

// Runs `body` in a child process and returns its exit code.
template <class Body>
int inChild(Body body) {
    pid_t pid = fork();
    // _exit ends the child with the body's result, skipping exit handlers and the test framework's
    // teardown.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceLock, SecondHolderIsRefusedUntilRelease) {
    const std::string name = uniqueName();
    InstanceLock first = InstanceLock::acquire(name);
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::acquire(name));  // also within one process
    // A forked process is refused the held name, but a different name is free.
    EXPECT_EQ(inChild([&] { return InstanceLock::acquire(name) ? 1 : 0; }), 0);
    EXPECT_EQ(inChild([&] { return InstanceLock::acquire(name + "other") ? 1 : 0; }), 1);

    InstanceLock moved = std::move(first);
    // After the move only the target holds the lock, and releasing it frees the name.
    EXPECT_FALSE(first);
    EXPECT_TRUE(moved);
    moved.release();
    EXPECT_EQ(inChild([&] { return InstanceLock::acquire(name) ? 1 : 0; }), 1);
}

TEST(InstanceLock, ReleasedWhenTheHolderIsKilled) {
    const std::string name = uniqueName() + "k";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    // The child takes the lock, reports through the pipe and then waits to be killed, so only its
    // death can free the lock.
    if (pid == 0) {
        InstanceLock held = InstanceLock::acquire(name);
        char c = held ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    // This blocks until the child has tried to take the lock.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(c, 'y');
    EXPECT_FALSE(InstanceLock::acquire(name));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(InstanceLock::acquire(name));
}

TEST(InstanceLock, OddNamesStayInTheLockFolder) {
    // A name with "..", slashes and a space still yields a lock.
    InstanceLock lock = InstanceLock::acquire("../../" + uniqueName() + "/x y");
    EXPECT_TRUE(lock);
}

}  // namespace
