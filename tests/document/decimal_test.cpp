// SPDX-License-Identifier: GPL-3.0-or-later
// The one decimal parser: what a form's field and a command-line value accept and refuse.
#include "document/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

using document::DecimalSyntax;

namespace {

// One text with the value each syntax should give; nullopt means the text is refused.
struct DecimalCase {
    const char* name;
    std::string text;
    std::optional<std::int32_t> field;   // as a form's numeric field reads it
    std::optional<std::int32_t> option;  // as a command-line value
};

// The default syntax trims blanks and takes one sign and the whole 32-bit range. Digits takes bare
// digits only, at most twelve characters. So "0000000000256" is refused for its thirteen
// characters, though its value is only 256. "999999999999" fits in twelve characters but is still
// refused, because its value is beyond 32 bits.
const DecimalCase kCases[] = {
    {"plain", "128", 128, 128},
    {"zero", "0", 0, 0},
    {"blanks trimmed", " \t42 ", 42, std::nullopt},
    {"leading blank", " 4", 4, std::nullopt},
    {"plus", "+7", 7, std::nullopt},
    {"minus", "-3", -3, std::nullopt},
    {"minus zero", "-0", 0, std::nullopt},
    {"leading zeros", "007", 7, 7},
    {"twelve characters", "000000000256", 256, 256},
    {"thirteen characters", "0000000000256", 256, std::nullopt},
    {"largest", "2147483647", 2147483647, 2147483647},
    {"smallest", "-2147483648", INT32_MIN, std::nullopt},
    {"too large", "2147483648", std::nullopt, std::nullopt},
    {"too small", "-2147483649", std::nullopt, std::nullopt},
    {"many digits", "99999999999999999999", std::nullopt, std::nullopt},
    {"twelve nines", "999999999999", std::nullopt, std::nullopt},
    {"empty", "", std::nullopt, std::nullopt},
    {"blanks alone", "  ", std::nullopt, std::nullopt},
    {"sign alone", "-", std::nullopt, std::nullopt},
    {"two signs", "+-1", std::nullopt, std::nullopt},
    {"blank inside", "1 2", std::nullopt, std::nullopt},
    {"sign then blank", "- 1", std::nullopt, std::nullopt},
    {"newline after", "1\n", std::nullopt, std::nullopt},
    {"hex", "0x10", std::nullopt, std::nullopt},
    {"dollar hex", "$10", std::nullopt, std::nullopt},
    {"trailing junk", "12a", std::nullopt, std::nullopt},
    {"word", "abc", std::nullopt, std::nullopt},
    {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92", std::nullopt, std::nullopt},
    {"decimal point", "1.0", std::nullopt, std::nullopt},
    {"exponent", "1e3", std::nullopt, std::nullopt},
    {"NUL inside",
     std::string("1\0"
                 "2",
                 3),
     std::nullopt, std::nullopt},
    {"size written as WxH", "8x8", std::nullopt, std::nullopt},
};

}  // namespace

// Each case is checked three ways: the default syntax, the Digits syntax, and valueOrMinusOne.
// valueOrMinusOne must give the same value as the default syntax, or -1 when that syntax refuses
// the text.
TEST(Decimal, AcceptedAndRefused) {
    for (const DecimalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(document::parseDecimal(c.text), c.field);
        EXPECT_EQ(document::parseDecimal(c.text, DecimalSyntax::Digits), c.option);
        EXPECT_EQ(document::valueOrMinusOne(c.text), c.field.value_or(-1));
    }
}

// Instead of refusing a value past 32 bits, parseSaturating clamps it to INT32_MAX or INT32_MIN.
// It still trims blanks and still refuses trailing junk and empty text.
TEST(Decimal, SaturatingGivesTheNearestEndBeyond32Bits) {
    EXPECT_EQ(document::parseSaturating("99999999999"), INT32_MAX);
    EXPECT_EQ(document::parseSaturating(" -99999999999999999999 "), INT32_MIN);
    EXPECT_EQ(document::parseSaturating("2147483647"), INT32_MAX);
    EXPECT_EQ(document::parseSaturating("-12"), -12);
    EXPECT_EQ(document::parseSaturating("9999x"), std::nullopt);
    EXPECT_EQ(document::parseSaturating(""), std::nullopt);
}

// Both bounds are inclusive: for 1..256, both 1 and 256 pass while 0 and 257 are refused. A text
// whose value is beyond 32 bits is refused just like one outside the bounds.
TEST(Decimal, WithinBounds) {
    // zubo-cli's -j, --columns and --size sides.
    EXPECT_EQ(document::parseDecimalIn("1", 1, 256, DecimalSyntax::Digits), 1);
    EXPECT_EQ(document::parseDecimalIn("256", 1, 256, DecimalSyntax::Digits), 256);
    EXPECT_EQ(document::parseDecimalIn("0", 1, 256, DecimalSyntax::Digits), std::nullopt);
    EXPECT_EQ(document::parseDecimalIn("257", 1, 256, DecimalSyntax::Digits), std::nullopt);
    EXPECT_EQ(document::parseDecimalIn("7", 8, 16384, DecimalSyntax::Digits), std::nullopt);
    EXPECT_EQ(document::parseDecimalIn("16385", 8, 16384, DecimalSyntax::Digits), std::nullopt);
    EXPECT_EQ(document::parseDecimalIn("999999999999", 1, 16384, DecimalSyntax::Digits), std::nullopt);
    // Without a syntax argument, the default syntax applies, so the blanks and the minus sign are
    // accepted.
    EXPECT_EQ(document::parseDecimalIn(" -5 ", -10, 10), -5);
    EXPECT_EQ(document::parseDecimalIn("-11", -10, 10), std::nullopt);
}
