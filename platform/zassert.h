// SPDX-License-Identifier: GPL-3.0-or-later
// Always-on precondition checks. A failed one is a programming error: the condition text, the unit
// and the line go to standard error and the program ends.
#pragma once

namespace platform {
[[noreturn]] void assertionFailed(const char* condition, const char* unit, int line);
}

// ZASSERT("zimage", BakDib == NULL) reports "BakDib == NULL" as written.
#define ZASSERT(unit, cond) \
    ((cond) ? static_cast<void>(0) : ::platform::assertionFailed(#cond, unit, __LINE__))
// For conditions whose quoted text differs from the C++ expression.
#define ZASSERT_TEXT(unit, cond, text) \
    ((cond) ? static_cast<void>(0) : ::platform::assertionFailed(text, unit, __LINE__))
