// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inifile.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace {

// A settings file larger than this is not read (its keys give their defaults) and not rewritten.
constexpr std::size_t kMaxIniBytes = 16u << 20;
// readString keeps at most this many bytes of a value, then steps back further if the cut would
// split a UTF-8 character.
constexpr std::size_t kMaxString = 2047;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII a to z are folded, so "Colors" matches "COLORS", but bytes from 0x80 up must be equal
// as they stand.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// "[name]" (blanks around the name ignored); false for any other line.
bool sectionOf(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    // Without a ']' the find gives npos and substr takes the rest, so "[abc" names "abc"; text
    // after the first ']' is ignored.
    std::size_t close = line.find(']');
    name = trim(line.substr(0, close));
    return true;
}

// "key=value" with blanks around both ignored; false for lines without '='.
bool entryOf(std::string_view line, std::string_view& key, std::string_view& value) {
    // The split is at the first '=', so a value may hold more: "a=b=c" gives key "a" and value
    // "b=c".
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return true;
}

// Missing lets writeString start a new file, while Unreadable makes it refuse, so a file it could
// not read is never overwritten.
enum class Loaded { Missing, Ok, Unreadable };

Loaded loadLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::vector<unsigned char> bytes;
    if (!readFileLimited(path, kMaxIniBytes, bytes)) {
        struct stat st;
        // Only a stat failing with ENOENT counts as Missing; any other failure, or a file that
        // exists but readFileLimited refused, is Unreadable.
        return (::stat(path.c_str(), &st) != 0 && errno == ENOENT) ? Loaded::Missing : Loaded::Unreadable;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // "a\r\nb\r\n" gives the lines "a" and "b": a final line break adds no empty line, but blank
    // lines in between are kept.
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return Loaded::Ok;
}

// Where a key stands. Only the first section of a name counts, and in it the first entry of a key.
struct Place {
    std::ptrdiff_t section = -1;   // the section's header line
    std::ptrdiff_t entry = -1;     // the key's line
    // writeString inserts a new key after this line, so blank lines ending the section stay before
    // the next header.
    std::ptrdiff_t lastLine = -1;  // the section's last non-blank line
    // Views into the loaded lines; valid only while that vector lives unchanged.
    std::string_view value;
};

Place locate(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
    Place p;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (sectionOf(lines[i], name)) {
            // The next header closes the matching section, so later sections of the same name are
            // never searched.
            if (inside) break;
            if (p.section < 0 && sameName(name, section)) {
                inside = true;
                p.section = p.lastLine = static_cast<std::ptrdiff_t>(i);
            }
            continue;
        }
        if (!inside) continue;
        if (!trim(lines[i]).empty()) p.lastLine = static_cast<std::ptrdiff_t>(i);
        std::string_view k, v;
        // The p.entry check keeps the first line of the key; later duplicates are passed over.
        if (p.entry < 0 && entryOf(lines[i], k, v) && sameName(k, key)) {
            p.entry = static_cast<std::ptrdiff_t>(i);
            p.value = v;
        }
    }
    return p;
}

bool hasLineBreakOrNul(std::string_view s) {
    // The explicit length 3 keeps the NUL in the set; as a plain C string it would end there.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

bool parseProfileInt(const std::string& text, std::int32_t& out) {
    std::string_view s = trim(text);
    auto hexDigit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::size_t prefix = 0;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        prefix = 2;
    else if (!s.empty() && s[0] == '$')
        prefix = 1;
    if (prefix) {
        // Up to 32 bits; values from 0x80000000 wrap to negative numbers as the system's reader does.
        s.remove_prefix(prefix);
        if (s.empty()) return false;
        std::uint64_t v = 0;
        for (char c : s) {
            int d = hexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
            // Checking after each digit keeps v within 64 bits whatever the length, and refuses
            // "0x100000000".
            if (v > 0xFFFFFFFFu) return false;
        }
        // 0xFFFFFFFF gives -1 through the unsigned cast.
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t IniFile::readInt(const std::string& section, const std::string& key, std::int32_t def) const {
    std::vector<std::string> lines;
    // Each read loads and scans the whole file again; nothing is cached between calls.
    if (loadLines(m_path, lines) != Loaded::Ok) return def;
    Place p = locate(lines, section, key);
    std::int32_t v;
    return p.entry >= 0 && parseProfileInt(std::string(p.value), v) ? v : def;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    std::vector<std::string> lines;
    if (loadLines(m_path, lines) != Loaded::Ok) return def;
    Place p = locate(lines, section, key);
    if (p.entry < 0) return def;
    std::string_view v = p.value;
    if (v.size() > kMaxString) {
        v = v.substr(0, kMaxString);
        // Never end in the middle of a UTF-8 character.
        std::size_t i = v.size();
        while (i > 0 && (static_cast<unsigned char>(v[i - 1]) & 0xC0) == 0x80) --i;
        if (i > 0) {
            unsigned char lead = static_cast<unsigned char>(v[i - 1]);
            std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            // With a three-byte character at indices 2045 to 2047, the cut keeps two of its bytes,
            // need is 3, and v shrinks to 2045 bytes.
            if (v.size() - (i - 1) < need) v = v.substr(0, i - 1);
        }
    }
    return std::string(v);
}

bool IniFile::hasKey(const std::string& section, const std::string& key) const {
    std::vector<std::string> lines;
    if (loadLines(m_path, lines) != Loaded::Ok) return false;
    return locate(lines, section, key).entry >= 0;
}

bool IniFile::writeInt(const std::string& section, const std::string& key, std::int32_t value) {
    // Written in decimal, which readInt reads back unchanged.
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    // Names that could not be read back as written are refused; a value never adds lines.
    if (hasLineBreakOrNul(section) || section.find(']') != std::string::npos) return false;
    std::string_view k = trim(key);
    // A '=' would move the split, and a leading '[' would make the line a header; the key is
    // checked trimmed but written as given, and reading trims it again.
    if (k.empty() || hasLineBreakOrNul(key) || key.find('=') != std::string::npos || k.front() == '[')
        return false;
    std::string_view v = value;
    v = v.substr(0, v.find_first_of(std::string_view("\r\n\0", 3)));

    std::vector<std::string> lines;
    // Missing continues with no lines, so the file is created.
    if (loadLines(m_path, lines) == Loaded::Unreadable) return false;
    std::string entry = key + "=" + std::string(v);
    Place p = locate(lines, section, key);
    if (p.entry >= 0) {
        lines[static_cast<std::size_t>(p.entry)] = entry;
    } else if (p.section >= 0) {
        // For "[a]", "x=1", "", "[b]", a new key of a goes between "x=1" and the blank line.
        lines.insert(lines.begin() + p.lastLine + 1, entry);
    } else {
        // A blank line separates the new section unless the file is empty or already ends blank.
        if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::string text;
    for (const auto& line : lines) {
        text += line;
        // Every line, the last included, ends in CR LF, so a file with bare LF ends comes back
        // with CR LF after any write.
        text += "\r\n";
    }
    return writeFileAtomic(m_path, text.data(), text.size());
}

}  // namespace platform
