// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 932 conversion and the path helpers, in both path styles. The first input byte picks
// how the rest is split into a path and a second text.
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "tests/fuzz/fuzz_support.h"

using platform::PathStyle;

namespace {

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80                  ? 1
                        : (c >= 0xC2 && c < 0xE0) ? 2
                        : (c >= 0xE0 && c < 0xF0) ? 3
                        : (c >= 0xF0 && c < 0xF5) ? 4
                                                  : 0;
        if (n == 0 || i + n > s.size()) return false;
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = cp << 6 | (t & 0x3F);
        }
        static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// Which bytes start a character: in the Windows style a lead byte takes the next byte with it.
std::vector<bool> characterStarts(std::string_view s, PathStyle style) {
    std::vector<bool> starts(s.size(), false);
    for (std::size_t i = 0; i < s.size(); ++i) {
        starts[i] = true;
        if (style == PathStyle::Windows && platform::isSjisLead(static_cast<unsigned char>(s[i]))) ++i;
    }
    return starts;
}

bool separatorAt(std::string_view s, std::size_t i, PathStyle style, const std::vector<bool>& starts) {
    if (!starts[i]) return false;
    return style == PathStyle::Posix ? s[i] == '/' : (s[i] == '\\' || s[i] == ':');
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool startsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

void checkPaths(std::string_view path, std::string_view other, PathStyle style) {
    const std::vector<bool> starts = characterStarts(path, style);

    // The name: a tail of the path after a whole separator, holding none itself.
    const std::string name = platform::fileNamePart(path, style);
    FUZZ_CHECK(endsWith(path, name));
    const std::size_t nameAt = path.size() - name.size();
    if (nameAt > 0) FUZZ_CHECK(separatorAt(path, nameAt - 1, style, starts));
    for (std::size_t i = nameAt; i < path.size(); ++i) FUZZ_CHECK(!separatorAt(path, i, style, starts));

    // The extension: a tail of the name from a dot that starts a character.
    const std::string ext = platform::extensionPart(path, style);
    FUZZ_CHECK(endsWith(name, ext));
    if (!ext.empty()) {
        FUZZ_CHECK(ext[0] == '.');
        FUZZ_CHECK(starts[path.size() - ext.size()]);
    }
    FUZZ_CHECK(platform::replaceExtension(path, ext, style) == path);
    const std::string replaced = platform::replaceExtension(path, other, style);
    FUZZ_CHECK(replaced == std::string(path.substr(0, path.size() - ext.size())) + std::string(other));

    // The folder: a head of the path that ends at or before the name.
    const std::string folder = platform::folderPart(path, style);
    FUZZ_CHECK(startsWith(path, folder) || (style == PathStyle::Posix && folder == "/"));
    FUZZ_CHECK(folder.size() <= nameAt);
    FUZZ_CHECK(folder.empty() == (nameAt == 0));

    // Joining puts exactly one separator in between unless the folder ends with one.
    const std::string joined = platform::joinPath(folder, name, style);
    FUZZ_CHECK(endsWith(joined, name));
    FUZZ_CHECK(platform::fileNamePart(joined, style) == name);

    // Upper case touches ASCII letters that start a character, nothing else.
    const std::string upper = platform::upperAscii(path, style);
    FUZZ_CHECK(upper.size() == path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const bool lower = starts[i] && c >= 'a' && c <= 'z';
        FUZZ_CHECK(upper[i] == (lower ? static_cast<char>(c - 'a' + 'A') : c));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = std::min<std::size_t>(data[0] & 0x1F, all.size());
    const std::string_view other = all.substr(0, cut);
    const std::string_view path = all.substr(cut);

    // Conversions never fail and always give well-formed text; ASCII passes unchanged both ways.
    const std::string utf8 = platform::sjisToUtf8(path);
    FUZZ_CHECK(validUtf8(utf8));
    const std::string sjis = platform::utf8ToSjis(path);
    FUZZ_CHECK(validUtf8(platform::sjisToUtf8(sjis)));
    bool ascii = true;
    for (char c : path) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) FUZZ_CHECK(utf8 == path && sjis == path);
    // Text read from code page 932 goes back and forth unchanged, unless a byte did not convert.
    if (utf8.find("\xEF\xBF\xBD") == std::string::npos)
        FUZZ_CHECK(platform::sjisToUtf8(platform::utf8ToSjis(utf8)) == utf8);

    checkPaths(path, other, PathStyle::Windows);
    checkPaths(path, other, PathStyle::Posix);
    checkPaths(sjis, other, PathStyle::Windows);
    return 0;
}
