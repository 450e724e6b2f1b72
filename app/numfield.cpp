// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/numfield.h"

#include <optional>

#include "document/decimal.h"

namespace numfield {

// The exact parse is tried first; only when it fails is the saturating parse tried, so digits past
// 32 bits still count as a number. A text that neither parse accepts takes rule.notNumber, which
// then goes through the same bounds as any typed value.
Checked check(std::string_view text, const Rule& rule) {
    const std::optional<std::int32_t> exact = document::parseDecimal(text);
    const std::optional<std::int32_t> saturated = exact ? exact : document::parseSaturating(text);
    const std::int32_t v = saturated.value_or(rule.notNumber);
    // Digits beyond 32 bits lie above every bound, the largest 32-bit value included.
    const bool beyond = saturated && !exact;
    if (!beyond && v >= rule.min && v <= rule.max) return {v, Outcome::Accepted};
    // Only values above the range are clamped, and a value at or below zero never is. Example: min
    // 1, max 100, clampAbove set: "250" gives {100, Clamped}, while "0" gives {def, Refused}.
    if (v > 0 && (beyond || v > rule.max) && rule.clampAbove) return {rule.max, Outcome::Clamped};
    return {rule.def, Outcome::Refused};
}

std::string clampedMessage(const Rule& rule) {
    const std::string cap = std::to_string(rule.max);
    return std::to_string(rule.min) + " から " + cap + " までの値にしてください。" + cap + " に修正します。";
}

}  // namespace numfield
