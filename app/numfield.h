// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule behind every numeric text field of the program; the text is read by
// document::parseDecimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace numfield {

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
