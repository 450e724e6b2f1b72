// SPDX-License-Identifier: GPL-3.0-or-later
// The tool contract's layout: the same from C and C++, and the order of the fields kept.
#include <gtest/gtest.h>

#include <cstddef>

#include "zbt.h"

extern "C" void toolLayoutC(size_t out[12]);
void toolLayoutCpp(size_t out[12]);

TEST(ToolContract, CAndCppSeeOneLayout) {
    size_t c[12], cpp[12];
    toolLayoutC(c);
    toolLayoutCpp(cpp);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c[i], cpp[i]) << "item " << i;
    const size_t p = sizeof(void*);
    const size_t expect[12] = {p == 4 ? 52u : 72u,
                               12,
                               32,
                               p == 4 ? 36u : 40u,
                               p == 4 ? 48u : 64u,
                               8 * p,
                               3 * p,
                               7 * p,
                               3 * p,
                               2 * p,
                               8 + p,
                               16};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c[i], expect[i]) << "item " << i;
}
