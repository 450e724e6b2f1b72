// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric text-field parser and the settings file's integer reader, each against a plain
// reference built on strtoll.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "document/decimal.h"
#include "platform/inifile.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string s) {
    while (!s.empty() && blank(s.front())) s.erase(s.begin());
    while (!s.empty() && blank(s.back())) s.pop_back();
    return s;
}

bool allOf(const std::string& s, std::size_t from, bool (*ok)(char)) {
    if (from >= s.size()) return false;
    for (std::size_t i = from; i < s.size(); ++i)
        if (!ok(s[i])) return false;
    return true;
}

bool decimalDigit(char c) { return c >= '0' && c <= '9'; }
bool hexDigit(char c) { return decimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Optional sign, then only ASCII digits, within int32.
bool referenceDecimal(const std::string& text, std::int32_t& out) {
    const std::string s = trimmed(text);
    const std::size_t digits = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (!allOf(s, digits, decimalDigit)) return false;
    // Leading zeros do not count towards the range; strtoll saturates, so check errno.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::int32_t want = 0;
    const bool isNumber = referenceDecimal(text, want);
    const auto got = document::parseDecimal(text);
    FUZZ_CHECK(got.has_value() == isNumber);
    if (got) FUZZ_CHECK(*got == want);
    FUZZ_CHECK(document::valueOrMinusOne(text) == (isNumber ? want : -1));
    // Saturating: the same numbers, and a run of digits beyond 32 bits at the nearest end.
    const auto saturated = document::parseSaturating(text);
    if (isNumber) FUZZ_CHECK(saturated && *saturated == want);
    const std::string t = trimmed(text);
    const std::size_t sign = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    FUZZ_CHECK(saturated.has_value() == allOf(t, sign, decimalDigit));
    if (saturated && !isNumber) FUZZ_CHECK(*saturated == (t[0] == '-' ? INT32_MIN : INT32_MAX));

    // A command-line value: digits alone, at most twelve of them, within int32.
    std::int32_t optionWant = 0;
    const bool optionNumber = text.size() <= document::kMaxOptionDigits && allOf(text, 0, decimalDigit) &&
                              referenceDecimal(text, optionWant);
    const auto option = document::parseDecimal(text, document::DecimalSyntax::Digits);
    FUZZ_CHECK(option.has_value() == optionNumber);
    if (option) FUZZ_CHECK(*option == optionWant);

    // The settings file reads the same decimals, and hexadecimal after "0x" or "$" up to 32 bits.
    std::int32_t profile = 0;
    const bool profileNumber = platform::parseProfileInt(text, profile);
    const std::string s = trimmed(text);
    const std::size_t prefix = s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0 ? 2
                               : s.rfind('$', 0) == 0                         ? 1
                                                                              : 0;
    if (prefix) {
        std::string digits = s.substr(prefix);
        bool ok = allOf(digits, 0, hexDigit);
        unsigned long long v = 0;
        if (ok) {
            errno = 0;
            v = std::strtoull(digits.c_str(), nullptr, 16);
            ok = errno != ERANGE && v <= 0xFFFFFFFFull;
        }
        FUZZ_CHECK(profileNumber == ok);
        if (ok) FUZZ_CHECK(profile == static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    } else {
        FUZZ_CHECK(profileNumber == isNumber);
        if (isNumber) FUZZ_CHECK(profile == want);
    }
    return 0;
}
