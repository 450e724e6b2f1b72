// SPDX-License-Identifier: GPL-3.0-or-later
// Permission checks mean nothing to root, who may write any file: tests of them run their body in a
// child that has dropped to an ordinary user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace testing_support {

// Empty when a permission test can run here; otherwise why not (a user who is not root but whom
// permission bits do not stop, as with a capability that overrides them).
std::string unprivilegedUnavailable();

// Gives `path` to the user the child runs as (`nobody` when this process is root; a no-op otherwise),
// so that a scratch folder made by the test is that user's own. True on success.
bool giveToUnprivileged(const std::string& path);

// Runs `body` in a forked child under that user and gives what it returned (0-255). A child that
// cannot drop its privileges or ends abnormally gives -1 and `why` says so. `body` must not use
// test assertions: it reports through its result and the files it leaves.
int runUnprivileged(const std::function<int()>& body, std::string* why = nullptr);

}  // namespace testing_support

// Skips the current test when permission tests cannot run here.
#define SKIP_UNLESS_UNPRIVILEGED_POSSIBLE()                                                \
    do {                                                                                   \
        const std::string unprivilegedReason = testing_support::unprivilegedUnavailable(); \
        if (!unprivilegedReason.empty()) GTEST_SKIP() << unprivilegedReason;               \
    } while (0)
