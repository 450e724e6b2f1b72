#include "app/numfield.h"

namespace numfield {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::optional<std::int32_t> parse(std::string_view text, bool saturate) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate as a magnitude in 64 bits, stopping as soon as it leaves the 32-bit range.
    const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : std::int64_t{INT32_MAX};
    std::int64_t magnitude = 0;
    bool over = false;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        if (over) continue;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            if (!saturate) return std::nullopt;
            over = true;
            magnitude = limit;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::optional<std::int32_t> parseDecimal(std::string_view text) { return parse(text, false); }

std::optional<std::int32_t> parseSaturating(std::string_view text) { return parse(text, true); }

std::int32_t valueOrMinusOne(std::string_view text) { return parseDecimal(text).value_or(-1); }

Checked check(std::string_view text, const Rule& rule) {
    const std::optional<std::int32_t> exact = parseDecimal(text);
    const std::optional<std::int32_t> saturated = exact ? exact : parseSaturating(text);
    const std::int32_t v = saturated.value_or(rule.notNumber);
    // Digits beyond 32 bits lie above every bound, the largest 32-bit value included.
    const bool beyond = saturated && !exact;
    if (!beyond && v >= rule.min && v <= rule.max) return {v, Outcome::Accepted};
    if (v > 0 && (beyond || v > rule.max) && rule.clampAbove) return {rule.max, Outcome::Clamped};
    return {rule.def, Outcome::Refused};
}

std::string clampedMessage(const Rule& rule) {
    const std::string cap = std::to_string(rule.max);
    return std::to_string(rule.min) + " から " + cap + " までの値にしてください。" + cap + " に修正します。";
}

}  // namespace numfield
