// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/decimal.h"

namespace document {

namespace {

// Only space and tab count as blanks, so a field holding a newline or a carriage return around its
// digits gives no number.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The three public readers share this parser; `saturate` decides whether too many digits give the
// nearest bound or no number.
std::optional<std::int32_t> parse(std::string_view text, DecimalSyntax syntax, bool saturate) {
    bool negative = false;
    if (syntax == DecimalSyntax::Field) {
        while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
        while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
    } else if (text.size() > kMaxOptionDigits) {
        // In Digits syntax an over-long text is refused before any digit is read; a sign or blank
        // stays in `text` and fails as a non-digit below.
        return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    // Accumulate as a magnitude in 64 bits, stopping as soon as it leaves the 32-bit range.
    const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : std::int64_t{INT32_MAX};
    std::int64_t magnitude = 0;
    bool over = false;
    for (char c : text) {
        // Any non-digit makes no number, even after saturation has begun.
        if (c < '0' || c > '9') return std::nullopt;
        // Once saturated, the remaining characters are still checked but not added, so
        // "99999999999" gives INT32_MAX.
        if (over) continue;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            if (!saturate) return std::nullopt;
            over = true;
            magnitude = limit;
        }
    }
    // The negative limit is one more because -2147483648 has magnitude 2147483648; negating in 64
    // bits before the cast keeps that value exact.
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::optional<std::int32_t> parseDecimal(std::string_view text, DecimalSyntax syntax) {
    return parse(text, syntax, false);
}

std::optional<std::int32_t> parseDecimalIn(std::string_view text, std::int32_t min, std::int32_t max,
                                           DecimalSyntax syntax) {
    const std::optional<std::int32_t> v = parseDecimal(text, syntax);
    if (!v || *v < min || *v > max) return std::nullopt;
    return v;
}

std::optional<std::int32_t> parseSaturating(std::string_view text) {
    return parse(text, DecimalSyntax::Field, true);
}

// A field holding "-1" reads the same as one holding no number.
std::int32_t valueOrMinusOne(std::string_view text) { return parseDecimal(text).value_or(-1); }

}  // namespace document
