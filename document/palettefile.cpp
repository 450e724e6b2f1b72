// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/palettefile.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "image/zimage.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace document {

namespace {

// ACT files are recognised by these sizes alone, both when reading and when judging content.
constexpr std::size_t kActBytes = 768;         // 256 red, green, blue triples
constexpr std::size_t kActCountedBytes = 772;  // the same, then a big-endian count and transparent index

// Only ASCII letters are lowered, which is enough for comparing extensions.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Entries are stored as blue, green, red, then a zero byte; writePalette and applyPalette read the
// same order.
void setEntry(Palette& p, int i, unsigned r, unsigned g, unsigned b) {
    p.entries[4 * i + 0] = static_cast<std::uint8_t>(b);
    p.entries[4 * i + 1] = static_cast<std::uint8_t>(g);
    p.entries[4 * i + 2] = static_cast<std::uint8_t>(r);
    p.entries[4 * i + 3] = 0;
}

// A newline is not a space here: lines splits at LF first, so only a CR before it is left to trim.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Splits text into lines at LF (a CR before it is trimmed with the other spaces).
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // A final LF adds no empty last line, and an empty text gives no lines: "a\n\nb\n" gives a, an
    // empty line, then b.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A decimal number of at most `max` at the front of `s`, which then loses it and the spaces after it.
bool takeNumber(std::string_view& s, unsigned max, unsigned& value) {
    std::size_t i = 0;
    unsigned v = 0;
    // Comparing with max at each digit stops before unsigned overflow, so a long run of digits
    // fails instead of wrapping; leading zeros are accepted.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
        if (v > max) return false;
        ++i;
    }
    if (i == 0) return false;
    s.remove_prefix(i);
    // A number must end at a space or at the end of the line, so "12a" fails.
    if (!s.empty() && !isSpace(s.front())) return false;
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    // `value` is written only on success.
    value = v;
    return true;
}

// Three colour values at the front of `s`.
bool takeColour(std::string_view& s, unsigned rgb[3]) {
    // On failure rgb may be partly written; each caller then refuses the line.
    for (int c = 0; c < 3; ++c)
        if (!takeNumber(s, 255, rgb[c])) return false;
    return true;
}

std::optional<Palette> refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return std::nullopt;
}

std::string lineText(std::size_t index) { return "line " + std::to_string(index + 1) + ": "; }

std::optional<Palette> readGpl(std::string_view text, std::string* why) {
    const std::vector<std::string_view> ls = lines(text);
    // The header must be the first line once trimmed; a blank line or comment before it makes the
    // text no GIMP palette.
    if (ls.empty() || trim(ls[0]) != "GIMP Palette")
        return refuse(why, "not a GIMP palette (no \"GIMP Palette\" line)");
    Palette p;
    for (std::size_t i = 1; i < ls.size(); ++i) {
        std::string_view l = trim(ls[i]);
        if (l.empty() || l.front() == '#') continue;
        // Header lines are recognised by exact, case-sensitive prefixes; any other non-colour line
        // fails as a colour line.
        if (l.substr(0, 5) == "Name:" || l.substr(0, 8) == "Columns:") continue;
        unsigned rgb[3];
        if (!takeColour(l, rgb)) return refuse(why, lineText(i) + "expected three colour values 0 to 255");
        // The count is checked before storing, so a 257th colour is refused rather than dropped.
        if (p.count == Palette::kMaxEntries) return refuse(why, "more than 256 colours");
        setEntry(p, p.count++, rgb[0], rgb[1], rgb[2]);  // the rest of the line is the colour's name
    }
    if (p.count == 0) return refuse(why, "no colours");
    return p;
}

std::optional<Palette> readJasc(std::string_view text, std::string* why) {
    const std::vector<std::string_view> ls = lines(text);
    if (ls.size() < 3 || trim(ls[0]) != "JASC-PAL")
        return refuse(why, "not a JASC palette (no \"JASC-PAL\" line)");
    if (trim(ls[1]) != "0100") return refuse(why, "line 2: unknown JASC palette version");
    std::string_view countText = trim(ls[2]);
    unsigned count = 0;
    // The count must fill its line; the cap well above 256 lets a large count read as a number, so
    // it is refused as too many colours instead.
    if (!takeNumber(countText, 100000, count) || !countText.empty())
        return refuse(why, "line 3: the colour count is not a number");
    if (count > Palette::kMaxEntries) return refuse(why, "more than 256 colours");
    if (count == 0) return refuse(why, "no colours");
    Palette p;
    std::size_t i = 3;
    // Exactly `count` colour lines are read; each must hold three values and nothing else, so a
    // blank line among them fails.
    for (; i < ls.size() && static_cast<unsigned>(p.count) < count; ++i) {
        std::string_view l = trim(ls[i]);
        unsigned rgb[3];
        if (!takeColour(l, rgb) || !l.empty())
            return refuse(why, lineText(i) + "expected three colour values 0 to 255");
        setEntry(p, p.count++, rgb[0], rgb[1], rgb[2]);
    }
    if (static_cast<unsigned>(p.count) < count)
        return refuse(why, "the file ends after " + std::to_string(p.count) + " of " + std::to_string(count) +
                               " colours");
    // After the counted colours only blank lines may follow.
    for (; i < ls.size(); ++i)
        if (!trim(ls[i]).empty()) return refuse(why, lineText(i) + "more colours than the count says");
    return p;
}

std::optional<Palette> readAct(std::string_view bytes, std::string* why) {
    if (bytes.size() != kActBytes && bytes.size() != kActCountedBytes)
        return refuse(why, "not an Adobe colour table (768 or 772 bytes)");
    int count = Palette::kMaxEntries;
    if (bytes.size() == kActCountedBytes) {
        // Bytes 768 and 769 hold the count big-endian, so 0x00 0x10 is 16; the transparent index
        // in bytes 770 and 771 is not read.
        count = (static_cast<unsigned char>(bytes[768]) << 8) | static_cast<unsigned char>(bytes[769]);
        if (count > Palette::kMaxEntries) return refuse(why, "more than 256 colours");
        if (count == 0) return refuse(why, "no colours");
    }
    Palette p;
    // Colours come from the first 3 * count bytes; the table's remaining triples are ignored.
    for (int i = 0; i < count; ++i) {
        const auto* rgb = reinterpret_cast<const unsigned char*>(bytes.data()) + 3 * i;
        setEntry(p, i, rgb[0], rgb[1], rgb[2]);
    }
    p.count = count;
    return p;
}

}  // namespace

std::optional<PaletteFormat> paletteFormatOf(std::string_view path) {
    // The extension starts at the last dot after the last '/', so "dir.v/file" has none; it is
    // compared without regard to ASCII case, so ".GPL" counts.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    const std::string ext = lower(path.substr(dot));
    if (ext == ".gpl") return PaletteFormat::Gpl;
    if (ext == ".pal") return PaletteFormat::Jasc;
    if (ext == ".act") return PaletteFormat::Act;
    return std::nullopt;
}

std::optional<PaletteFormat> paletteFormatOfContent(std::string_view bytes) {
    // Without a LF, find gives npos and the whole text is taken as the first line.
    const std::string_view first = trim(bytes.substr(0, bytes.find('\n')));
    if (first == "GIMP Palette") return PaletteFormat::Gpl;
    if (first == "JASC-PAL") return PaletteFormat::Jasc;
    // ACT is judged by size alone and only after both text headers have been tried.
    if (bytes.size() == kActBytes || bytes.size() == kActCountedBytes) return PaletteFormat::Act;
    return std::nullopt;
}

std::optional<Palette> readPalette(PaletteFormat format, std::string_view bytes, std::string* why) {
    // The size cap applies before any format's reader.
    if (bytes.size() > kMaxPaletteFileBytes) return refuse(why, "too large for a palette file");
    switch (format) {
        case PaletteFormat::Gpl:
            return readGpl(bytes, why);
        case PaletteFormat::Jasc:
            return readJasc(bytes, why);
        case PaletteFormat::Act:
            return readAct(bytes, why);
    }
    // Reached only for a value outside the enum's three.
    return refuse(why, "unknown palette format");
}

std::string writePalette(PaletteFormat format, const Palette& palette, std::string_view name) {
    // The count is clamped to 0 .. 256 so the loops below stay inside entries.
    const int count = palette.count < 0                      ? 0
                      : palette.count > Palette::kMaxEntries ? Palette::kMaxEntries
                                                             : palette.count;
    auto r = [&](int i) { return unsigned{palette.entries[4 * i + 2]}; };
    auto g = [&](int i) { return unsigned{palette.entries[4 * i + 1]}; };
    auto b = [&](int i) { return unsigned{palette.entries[4 * i + 0]}; };
    std::string out;
    char line[64];
    switch (format) {
        case PaletteFormat::Gpl: {
            out = "GIMP Palette\nName: ";
            // Line breaks in the name become spaces so the Name line stays a single line.
            for (char c : name) out += (c == '\n' || c == '\r') ? ' ' : c;
            out += "\nColumns: 16\n#\n";
            for (int i = 0; i < count; ++i) {
                // Values are padded to three columns and followed by a tab and an index name;
                // readGpl reads this back, since padding and tab count as spaces and the rest of
                // the line is the name.
                std::snprintf(line, sizeof line, "%3u %3u %3u\tIndex %d\n", r(i), g(i), b(i), i);
                out += line;
            }
            break;
        }
        case PaletteFormat::Jasc: {
            // JASC lines end in CRLF; readJasc trims the CR.
            out = "JASC-PAL\r\n0100\r\n" + std::to_string(count) + "\r\n";
            for (int i = 0; i < count; ++i) {
                std::snprintf(line, sizeof line, "%u %u %u\r\n", r(i), g(i), b(i));
                out += line;
            }
            break;
        }
        case PaletteFormat::Act: {
            // All 256 colours give the plain 768-byte table; fewer give the 772-byte form carrying
            // the count, with unused triples left zero.
            out.assign(count == Palette::kMaxEntries ? kActBytes : kActCountedBytes, '\0');
            for (int i = 0; i < count; ++i) {
                out[3 * i + 0] = static_cast<char>(r(i));
                out[3 * i + 1] = static_cast<char>(g(i));
                out[3 * i + 2] = static_cast<char>(b(i));
            }
            if (count != Palette::kMaxEntries) {
                out[768] = static_cast<char>(count >> 8);
                out[769] = static_cast<char>(count & 0xFF);
                out[770] = '\xFF';  // no transparent entry
                out[771] = '\xFF';
            }
            break;
        }
    }
    return out;
}

void applyPalette(const Palette& from, std::uint8_t* entries) {
    const int count = from.count < 0                      ? 0
                      : from.count > Palette::kMaxEntries ? Palette::kMaxEntries
                                                          : from.count;
    // Only the first count entries change; the rest of `entries` keep their bytes, and the buffer
    // must hold count 4-byte entries.
    for (int i = 0; i < count; ++i) {
        entries[4 * i + 0] = from.entries[4 * i + 0];
        entries[4 * i + 1] = from.entries[4 * i + 1];
        entries[4 * i + 2] = from.entries[4 * i + 2];
        entries[4 * i + 3] = 0;
    }
}

std::optional<PaletteFormat> paletteFormatOfFile(std::string_view path, std::string_view bytes) {
    // A known extension wins over the content; the content decides only when the extension is
    // missing or unknown.
    if (const auto format = paletteFormatOf(path)) return format;
    return paletteFormatOfContent(bytes);
}

PaletteFileRead readPaletteBytes(std::string_view path, std::string_view bytes) {
    PaletteFileRead r;
    const auto format = paletteFormatOfFile(path, bytes);
    // UnknownFormat leaves why empty, while Refused carries the reader's reason.
    if (!format) {
        r.error = PaletteFileError::UnknownFormat;
        return r;
    }
    r.palette = readPalette(*format, bytes, &r.why);
    if (!r.palette) r.error = PaletteFileError::Refused;
    return r;
}

PaletteFileRead readPaletteFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::string why;
    // A file that cannot be read within the size cap is Unreadable with the platform's reason, and
    // no format is judged.
    if (!platform::readFileLimited(path, kMaxPaletteFileBytes, bytes, &why)) {
        PaletteFileRead r;
        r.error = PaletteFileError::Unreadable;
        r.why = std::move(why);
        return r;
    }
    return readPaletteBytes(path,
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool writePaletteFile(const std::string& path, PaletteFormat format, const Palette& palette,
                      std::string_view name, std::string* why) {
    // The whole text is built before the platform write, whose result and reason are passed on.
    const std::string bytes = writePalette(format, palette, name);
    return platform::writeFileAtomic(path, bytes.data(), bytes.size(), why);
}

std::string paletteName(std::string_view path) {
    return platform::fileNamePart(platform::replaceExtension(path, ""));
}

Palette paletteOfImage(const ZImage& image) {
    Palette palette;
    palette.count = Palette::kMaxEntries;
    // All 256 entries are read however many the image uses, so the count is always 256.
    image.GetPalette(0, 256, palette.entries.data());
    return palette;
}

void applyPaletteToImage(const Palette& palette, ZImage& image) {
    std::uint8_t entries[4 * Palette::kMaxEntries];
    // The current entries are read first so that those past palette.count keep their colours when
    // all 256 are written back.
    image.GetPalette(0, 256, entries);
    applyPalette(palette, entries);
    image.SetPalette(0, 256, entries);
}

}  // namespace document
