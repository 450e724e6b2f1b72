// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of option keys: the names the settings file and the recovery records hold, the
// defaults, and what a value outside the bounds becomes.
#include "document/optionkeys.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <string>

using document::kOptionKeys;
using document::OptionKey;

namespace {

// Checks kOptionKeys row by row against a local table in the same order: the key name, the
// EditOptions member it points at, and the default. The default must also be what a
// default-constructed EditOptions holds, and optionKey must return the very row in the table,
// compared by address.
TEST(OptionKeys, OneRowPerOptionInFileOrderWithTheOptionsDefault) {
    struct Row {
        const char* key;
        std::int32_t EditOptions::*field;
        std::int32_t def;
    };
    const Row rows[] = {{"BG_N", &EditOptions::BG_N, 0},   {"MG_C", &EditOptions::MG_C, 65535},
                        {"MG_X", &EditOptions::MG_X, 1},   {"MG_Y", &EditOptions::MG_Y, 1},
                        {"SG_C", &EditOptions::SG_C, 255}, {"SG_X", &EditOptions::SG_X, 16},
                        {"SG_Y", &EditOptions::SG_Y, 16},  {"UNDO", &EditOptions::UNDO, 50},
                        {"LAYER", &EditOptions::LAYER, 1}};
    // ASSERT rather than EXPECT, because the loop indexes kOptionKeys by the positions of rows and
    // would read past a shorter table.
    ASSERT_EQ(std::size(kOptionKeys), std::size(rows));
    const EditOptions defaults;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_STREQ(kOptionKeys[i].key, rows[i].key);
        // gtest has no printer for member pointers, so their equality is checked as a plain
        // boolean.
        EXPECT_TRUE(kOptionKeys[i].field == rows[i].field);
        EXPECT_EQ(kOptionKeys[i].def, rows[i].def);
        // Reads the member the pointer names, so for "UNDO" a fresh EditOptions must hold 50.
        EXPECT_EQ(defaults.*(rows[i].field), rows[i].def);
        EXPECT_EQ(&document::optionKey(rows[i].field), &kOptionKeys[i]);
    }
}

// Each case is checked twice: once through boundOption on the field's row, and once through
// boundOptions on a whole EditOptions in which only that field is set.
TEST(OptionKeys, ValuesOutsideTheBoundsBecomeTheDefaultOrTheCap) {
    struct Case {
        std::int32_t EditOptions::*field;
        std::int32_t value;
        std::int32_t expected;
    };
    // BG_N must lie in 0 .. 255, or it becomes its default 0. MG_C and SG_C pass any value
    // unchanged. Grid spacings below 1 become their defaults (1 or 16), and those above
    // kMaxGridSpacing become the cap. UNDO and LAYER clamp negatives to 0 and cap at kMaxHistory
    // and kMaxLayers.
    const Case cases[] = {
        {&EditOptions::BG_N, 0, 0},
        {&EditOptions::BG_N, 255, 255},
        {&EditOptions::BG_N, -1, 0},
        {&EditOptions::BG_N, 256, 0},
        {&EditOptions::MG_C, -7, -7},
        {&EditOptions::SG_C, INT_MAX, INT_MAX},
        {&EditOptions::MG_X, 0, 1},
        {&EditOptions::MG_Y, INT_MIN, 1},
        {&EditOptions::SG_X, 0, 16},
        {&EditOptions::SG_Y, -5, 16},
        {&EditOptions::SG_X, kMaxGridSpacing, kMaxGridSpacing},
        {&EditOptions::MG_X, kMaxGridSpacing + 1, kMaxGridSpacing},
        {&EditOptions::SG_Y, INT_MAX, kMaxGridSpacing},
        {&EditOptions::UNDO, 0, 0},
        {&EditOptions::UNDO, -1, 0},
        {&EditOptions::UNDO, ZDocument::kMaxHistory + 1, ZDocument::kMaxHistory},
        {&EditOptions::LAYER, -3, 0},
        {&EditOptions::LAYER, INT_MAX, document::kMaxLayers},
    };
    for (const Case& c : cases) {
        const OptionKey& k = document::optionKey(c.field);
        SCOPED_TRACE(std::string(k.key) + " " + std::to_string(c.value));
        EXPECT_EQ(document::boundOption(k, c.value), c.expected);
        // The other fields stay at their defaults, which are already in bounds, so only the field
        // set here is compared.
        EditOptions options;
        options.*(c.field) = c.value;
        document::boundOptions(options);
        EXPECT_EQ(options.*(c.field), c.expected);
    }
}

}  // namespace
