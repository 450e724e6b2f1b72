// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/zassert.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

// The message is flushed before abort, which ends the process without running atexit handlers.
void assertionFailed(const char* condition, const char* unit, int line) {
    std::fprintf(stderr, "Assertion failed: %s, unit %s, line %d\n", condition, unit, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace platform
