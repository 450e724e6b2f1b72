// SPDX-License-Identifier: GPL-3.0-or-later
// The private-profile INI file: sections in [brackets], key=value lines, CR LF line ends.
// Section and key names match without regard to ASCII case; blanks around keys and values are ignored.
// Every write reaches the file at once (whole file rewritten through a temporary and a rename).
// Text is stored as given (UTF-8 on this platform). Only the first section of a name counts, and in it
// the first line of a key, for reading and writing alike. A file over 16 MiB (or not a regular file)
// is not read: every key gives its default and every write fails, leaving the file as it is.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }

    // Decimal, or hexadecimal after "0x", "0X" or "$"; any other text (or a missing key) gives `def`
    // (see parseProfileInt).
    std::int32_t readInt(const std::string& section, const std::string& key, std::int32_t def) const;
    // The value, cut to 2047 bytes (less when the cut would split a UTF-8 character); `def` when the
    // key is missing. A key present with an empty value gives "".
    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    bool hasKey(const std::string& section, const std::string& key) const;

    // An existing key is replaced where it stands, a new key goes to the end of its section and a new
    // section to the end of the file. False when the file could not be written (the old one stays).
    // A value is cut at its first line break or NUL, so a write never adds lines; a section name holding
    // ']', or a key that is empty, holds '=' or starts with '[', is refused (false, nothing written).
    bool writeInt(const std::string& section, const std::string& key, std::int32_t value);
    bool writeString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string m_path;
};

// The integer reading rule of the file, for reuse: false when `text` is not a number. Blanks around
// the text are ignored. Decimal takes an optional sign and must lie in the int32 range. Hexadecimal
// takes 1 to 32 bits of digits and no sign; values from 0x80000000 wrap to negative numbers as the
// system's reader does (0xFFFFFFFF is -1). Trailing text, a bare prefix and overflow are not numbers.
bool parseProfileInt(const std::string& text, std::int32_t& out);

}  // namespace platform
