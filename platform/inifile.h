// The private-profile INI file: sections in [brackets], key=value lines, CR LF line ends.
// Section and key names match without regard to ASCII case; blanks around keys and values are ignored.
// Every write reaches the file at once (whole file rewritten through a temporary and a rename).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }

    // Decimal, or hexadecimal after "0x", "0X" or "$"; any other text (or a missing key) gives `def`.
    std::int32_t readInt(const std::string& section, const std::string& key, std::int32_t def) const;
    // The value, cut to 2047 bytes; `def` when the key is missing.
    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    bool hasKey(const std::string& section, const std::string& key) const;

    // An existing key is replaced where it stands, a new key goes to the end of its section and a new
    // section to the end of the file. False when the file could not be written (the old one stays).
    bool writeInt(const std::string& section, const std::string& key, std::int32_t value);
    bool writeString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string m_path;
};

// The integer reading rule of the file, for reuse: false when `text` is not a number.
bool parseProfileInt(const std::string& text, std::int32_t& out);

}  // namespace platform
