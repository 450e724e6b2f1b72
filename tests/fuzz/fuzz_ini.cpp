// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: every key the program reads, from a file holding the input, then one write
// that must change that key alone. The first input byte is the length of the value written.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/inifile.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::pair<const char*, const char*> kKeys[] = {
    {"SYSTEM", "X"},    {"SYSTEM", "Y"},    {"SYSTEM", "SAVE"}, {"SYSTEM", "PATH"},
    {"SYSTEM", "PLGF"}, {"SYSTEM", "PLGT"}, {"EDIT", "BG_N"},   {"EDIT", "MG_C"},
    {"EDIT", "MG_X"},   {"EDIT", "UNDO"},   {"EDIT", "LAYER"},
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

bool blank(char c) { return c == ' ' || c == '\t'; }

// The key's value, or nothing when the key is missing: two reads with different defaults tell them
// apart whatever the file holds.
std::optional<std::string> valueOf(const platform::IniFile& ini, const char* section, const char* key) {
    std::string a = ini.readString(section, key, "a");
    if (a != ini.readString(section, key, "b")) return std::nullopt;
    return a;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzz_support::scratchFile("x.ini");
    if (size == 0) return 0;
    const std::size_t valueLength = std::min<std::size_t>(data[0] & 0x3F, size - 1);
    const std::string value(reinterpret_cast<const char*>(data + 1), valueLength);
    fuzz_support::writeScratch(path, data + 1 + valueLength, size - 1 - valueLength);

    platform::IniFile ini(path);
    std::optional<std::string> before[kKeyCount];
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const auto [section, key] = kKeys[i];
        before[i] = valueOf(ini, section, key);
        FUZZ_CHECK(ini.hasKey(section, key) == before[i].has_value());
        FUZZ_CHECK(!before[i] || before[i]->size() <= 2047);
        // Integers follow the one reading rule, from the same value.
        std::int32_t parsed = 0;
        const bool number = before[i] && platform::parseProfileInt(*before[i], parsed);
        FUZZ_CHECK(ini.readInt(section, key, -7) == (number ? parsed : -7));
    }

    // A written value reads back as written (cut at a line break, blanks trimmed), and no other key
    // the program reads changes.
    const std::size_t w = data[0] >> 6 < kKeyCount ? data[0] >> 6 : 0;
    FUZZ_CHECK(ini.writeString(kKeys[w].first, kKeys[w].second, value));
    const std::string_view cut =
        std::string_view(value).substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    FUZZ_CHECK(valueOf(ini, kKeys[w].first, kKeys[w].second) == trimmed(cut));
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (i != w) FUZZ_CHECK(valueOf(ini, kKeys[i].first, kKeys[i].second) == before[i]);
    }
    FUZZ_CHECK(ini.writeInt("EDIT", "UNDO", -2147483647 - 1));
    FUZZ_CHECK(ini.readInt("EDIT", "UNDO", 0) == -2147483647 - 1);
    return 0;
}
