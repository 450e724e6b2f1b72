// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paths.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace platform {

namespace {

// One converter per direction and thread: iconv descriptors keep shift state and are not shareable.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; at each byte sequence that does not convert, `bad` is appended and
    // `skip(rest)` bytes are passed over.
    template <class Skip>
    std::string run(std::string_view in, std::string_view bad, Skip skip) {
        std::string out;
        if (!ok()) return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.reserve(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        char buf[1024];
        while (left > 0) {
            char* dst = buf;
            std::size_t room = sizeof buf;
            std::size_t r = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a sequence cut short at the end): replace and go on.
            out.append(bad);
            std::size_t n = skip(std::string_view(src, left));
            if (n == 0 || n > left) n = 1;
            src += n;
            left -= n;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

// Length of the UTF-8 character that starts `rest`, 1 for a stray byte.
std::size_t utf8Length(std::string_view rest) {
    unsigned char c = static_cast<unsigned char>(rest[0]);
    std::size_t n = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
    if (n > rest.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
    return n;
}

bool isSeparator(unsigned char c, PathStyle style, bool withDrive) {
    if (style == PathStyle::Posix) return c == '/';
    return c == '\\' || (withDrive && c == ':');
}

// Offset of the last separator, or npos. In the Windows style the trail byte of a two-byte
// character is skipped, so that 0x5C inside 表 or ソ never counts.
std::size_t lastSeparator(std::string_view path, PathStyle style, bool withDrive) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (style == PathStyle::Windows && isSjisLead(c)) {
            ++i;
            continue;
        }
        if (isSeparator(c, style, withDrive)) found = i;
    }
    return found;
}

// Offset of the last '.' after the last separator (and drive colon), or npos.
std::size_t extensionDot(std::string_view path, PathStyle style) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (style == PathStyle::Windows && isSjisLead(c)) {
            ++i;
            continue;
        }
        if (isSeparator(c, style, true))
            found = std::string_view::npos;
        else if (c == '.')
            found = i;
    }
    return found;
}

}  // namespace

std::string sjisToUtf8(std::string_view sjis) {
    thread_local Converter conv("UTF-8", "CP932");
    // A bad lead byte eats only itself, so the ASCII byte after it survives.
    return conv.run(sjis, "\xEF\xBF\xBD", [](std::string_view) { return std::size_t{1}; });
}

std::string utf8ToSjis(std::string_view utf8) {
    thread_local Converter conv("CP932", "UTF-8");
    return conv.run(utf8, "?", utf8Length);
}

std::string fileNamePart(std::string_view path, PathStyle style) {
    std::size_t sep = lastSeparator(path, style, true);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string extensionPart(std::string_view path, PathStyle style) {
    std::size_t dot = extensionDot(path, style);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string replaceExtension(std::string_view path, std::string_view ext, PathStyle style) {
    std::size_t dot = extensionDot(path, style);
    std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
    out += ext;
    return out;
}

std::string folderPart(std::string_view path, PathStyle style) {
    std::size_t sep = lastSeparator(path, style, true);
    if (sep == std::string_view::npos) return {};
    if (style == PathStyle::Posix) {
        // Drop the separator (and any run of them) but keep the root.
        std::size_t end = sep;
        while (end > 0 && path[end - 1] == '/') --end;
        return end == 0 ? std::string("/") : std::string(path.substr(0, end));
    }
    // Windows: keep the '\' when it follows ':' or another '\' (a root such as "C:\" or "\\").
    // The character before must be a whole separator, not the trail byte of a two-byte character.
    if (path[sep] == '\\' && sep > 0) {
        std::size_t before = lastSeparator(path.substr(0, sep), style, true);
        bool rootSep = before == sep - 1;
        if (!rootSep) return std::string(path.substr(0, sep));
    }
    return std::string(path.substr(0, sep + 1));
}

std::string joinPath(std::string_view folder, std::string_view name, PathStyle style) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    std::size_t sep = lastSeparator(folder, style, false);
    if (sep != folder.size() - 1) out += style == PathStyle::Posix ? '/' : '\\';
    out += name;
    return out;
}

std::string upperAscii(std::string_view text, PathStyle style) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (style == PathStyle::Windows && isSjisLead(c)) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string programPath() {
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        if (buf.size() >= 65536) return {};
        buf.resize(buf.size() * 2);
    }
}

}  // namespace platform
