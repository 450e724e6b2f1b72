// SPDX-License-Identifier: GPL-3.0-or-later
// The one decimal parser of the program: the editor's numeric fields and zubo-cli's option values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace document {

// What a decimal text may hold besides its digits.
enum class DecimalSyntax {
    // Blanks (space, tab) around it and one leading '+' or '-': what a form's numeric field takes.
    Field,
    // ASCII digits and nothing else, at most kMaxOptionDigits characters: a command-line value.
    Digits,
};

constexpr std::size_t kMaxOptionDigits = 12;

// Reads `text` as a decimal integer in the given syntax: one or more ASCII digits and nothing else
// beyond what the syntax allows. Anything else (full-width digits, hexadecimal, junk, an empty text)
// and values outside the 32-bit signed range give no number.
std::optional<std::int32_t> parseDecimal(std::string_view text, DecimalSyntax syntax = DecimalSyntax::Field);

// parseDecimal, and no number either when the value lies outside min .. max.
std::optional<std::int32_t> parseDecimalIn(std::string_view text, std::int32_t min, std::int32_t max,
                                           DecimalSyntax syntax = DecimalSyntax::Field);

// parseDecimal, with -1 for "not a number", as the fields' checks count it.
std::int32_t valueOrMinusOne(std::string_view text);

// As parseDecimal, but digits beyond the 32-bit range give the nearest 32-bit value: "99999999999"
// is a number far above any bound, not a text that is no number.
std::optional<std::int32_t> parseSaturating(std::string_view text);

}  // namespace document
