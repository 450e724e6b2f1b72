// SPDX-License-Identifier: GPL-3.0-or-later
// The contract header compiles as strict C11 and C++20 (contract_c.c, contract_cpp.cpp) and both
// languages see the same layout.
#include <gtest/gtest.h>

#include <cstddef>

extern "C" void contractLayoutC(std::size_t out[8]);
void contractLayoutCpp(std::size_t out[8]);

TEST(Contract, CAndCppAgreeOnTheLayout) {
    std::size_t c[8] = {}, cpp[8] = {};
    contractLayoutC(c);
    contractLayoutCpp(cpp);
    const std::size_t expected[8] = {64, 32, 20, 4, 8, 12, 16, 3 * sizeof(void*)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c[i], expected[i]) << i;
        EXPECT_EQ(cpp[i], expected[i]) << i;
    }
}
