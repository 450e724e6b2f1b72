// The one parser behind every numeric text field of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace numfield {

// Reads `text` as a decimal integer: blanks (space, tab) around it are ignored, one leading '+' or
// '-' is allowed, then one or more ASCII digits and nothing else. Anything else (full-width digits,
// hexadecimal, junk, an empty text) and values outside the 32-bit signed range give no number.
std::optional<std::int32_t> parseDecimal(std::string_view text);

// parseDecimal, with -1 for "not a number", as the fields' checks count it.
std::int32_t valueOrMinusOne(std::string_view text);

}  // namespace numfield
