// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin-host/recordcache.h"

#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace pluginhost {

// After a first line naming the kind, one line per plug-in: "<size> <mtime> <hex of the record>
// <path>"; the path goes last, so it may hold blanks.

namespace {

// Larger cache files are not read at all, so they count as empty.
constexpr std::size_t kMaxCacheBytes = 1 << 20;

// Accepts only the lowercase hex digits that writeRecordCache emits; any other character gives -1
// and fails the line.
int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Needs exactly two digits per byte, so a record of another size fails; "0aff" with size 2 gives
// the bytes 0x0a and 0xff.
bool parseHex(std::string_view text, std::size_t size, std::string& out) {
    if (text.size() != 2 * size) return false;
    out.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<char>(hi << 4 | lo);
    }
    return true;
}

// Succeeds only when the whole field is a number: "12x" or an empty field fails, because
// from_chars must stop exactly at the field's end.
template <class T>
bool parseNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

bool stampOf(const std::string& path, Stamp& stamp) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return false;
    stamp.size = size;
    // The raw tick count of the file clock is kept; it is only ever compared for equality with
    // another stamp taken the same way.
    stamp.mtime = static_cast<std::int64_t>(time.time_since_epoch().count());
    return true;
}

RecordCache readRecordCache(const std::string& path, const std::string& kind, std::size_t recordSize) {
    std::vector<unsigned char> bytes;
    if (!platform::readFileLimited(path, kMaxCacheBytes, bytes)) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    RecordCache entries;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // The writer ends every line with a newline, so a last line without one means a cut-off
        // file and discards everything.
        if (end == std::string_view::npos) return {};  // cut short
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            // A different first line, such as another record format's kind, makes the whole file
            // count as empty.
            if (line != kind) return {};
            first = false;
            continue;
        }
        // Splits at the first three blanks only; whatever remains is the path, blanks included.
        std::string_view fields[3];
        std::string_view rest = line;
        for (std::string_view& f : fields) {
            const std::size_t space = rest.find(' ');
            if (space == std::string_view::npos) return {};
            f = rest.substr(0, space);
            rest.remove_prefix(space + 1);
        }
        CachedRecord record;
        if (!parseNumber(fields[0], record.stamp.size) || !parseNumber(fields[1], record.stamp.mtime) ||
            !parseHex(fields[2], recordSize, record.bytes) || rest.empty())
            return {};
        // A path listed twice keeps its last line.
        entries[std::string(rest)] = std::move(record);
    }
    return entries;
}

void writeRecordCache(const std::string& path, const std::string& kind, const RecordCache& entries) {
    static const char digits[] = "0123456789abcdef";
    std::string text = kind + "\n";
    for (const auto& [file, record] : entries) {
        // Such paths could not be read back: an empty path is rejected and a newline would split
        // the line.
        if (file.empty() || file.find('\n') != std::string::npos) continue;
        text += std::to_string(record.stamp.size) + ' ' + std::to_string(record.stamp.mtime) + ' ';
        for (char c : record.bytes) {
            text += digits[static_cast<unsigned char>(c) >> 4];
            text += digits[static_cast<unsigned char>(c) & 15];
        }
        text += ' ' + file + '\n';
    }
    // The outcome is not checked; a lost cache only makes the next Search load every library
    // again.
    platform::writeFileAtomic(path, text.data(), text.size());
}

}  // namespace pluginhost
