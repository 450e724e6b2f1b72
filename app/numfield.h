// The one parser and the one rule behind every numeric text field of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace numfield {

// Reads `text` as a decimal integer: blanks (space, tab) around it are ignored, one leading '+' or
// '-' is allowed, then one or more ASCII digits and nothing else. Anything else (full-width digits,
// hexadecimal, junk, an empty text) and values outside the 32-bit signed range give no number.
std::optional<std::int32_t> parseDecimal(std::string_view text);

// parseDecimal, with -1 for "not a number", as the fields' checks count it.
std::int32_t valueOrMinusOne(std::string_view text);

// As parseDecimal, but digits beyond the 32-bit range give the nearest 32-bit value: "99999999999"
// is a number far above any bound, not a text that is no number.
std::optional<std::int32_t> parseSaturating(std::string_view text);

// How a field checks its text when it loses the focus. A value outside min .. max is refused (the
// default comes back), except that with `clampAbove` max is a cap kept for sound arithmetic or
// memory, and a value above it becomes the cap.
struct Rule {
    std::int32_t min;
    std::int32_t max;
    std::int32_t notNumber;  // what a text that is no number counts as
    std::int32_t def;
    bool clampAbove = false;
};

enum class Outcome { Accepted, Refused, Clamped };

struct Checked {
    std::int32_t value;
    Outcome outcome;
};

Checked check(std::string_view text, const Rule& rule);

// The message that tells the user a value was brought down to the rule's cap.
std::string clampedMessage(const Rule& rule);

}  // namespace numfield
