// SPDX-License-Identifier: GPL-3.0-or-later
// dibport.zbi: reads and writes 256-colour BMP files for the image-file plug-in contract.
#include <zbi.h>
#include <zhost.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "bmpformat.h"
#include "offer.h"
#include "platform/files.h"
#include "platform/plugin/host.h"
#include "platform/plugin/imageexports.h"
#include "quantise.h"

namespace {

// ".BMP;.DIB" and "ビットマップデータ(*.bmp)" in code page 932 (25 bytes), as the contract wants them.
const unsigned char kExtensions[] = {0x2E, 0x42, 0x4D, 0x50, 0x3B, 0x2E, 0x44, 0x49, 0x42, 0x00};
const unsigned char kDescription[] = {0x83, 0x72, 0x83, 0x62, 0x83, 0x67, 0x83, 0x7D, 0x83,
                                      0x62, 0x83, 0x76, 0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E,
                                      0x28, 0x2A, 0x2E, 0x62, 0x6D, 0x70, 0x29, 0x00};
static_assert(sizeof kExtensions <= sizeof(FormatInfo::Extensions));
static_assert(sizeof kDescription == 26 && sizeof kDescription <= sizeof(FormatInfo::Description));
static_assert(dibport::kMaxTruecolourPixels <= quantise::kMaxPixels);

// Through the program's dialog seam; in a host without one (this library brings no widgets) on stderr.
void showRefusal() {
    platform::plugin::messageBoxOrStderr(nullptr, "このファイルは256色BMPファイルではありません。",
                                         "BMPロードエラー", ZHOST_ICON_WARNING, ZHOST_BUTTONS_OK);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A reader over a file by position, with a buffer of its own: headers and colour table come out of
// one block, and rows are read straight into the image.
class FileSource : public dibport::ByteSource {
public:
    // `buffer` (may be null: then every read goes to the file) holds `capacity` bytes.
    FileSource(std::FILE* f, std::uint8_t* buffer, std::size_t capacity)
        : m_file(f),
          m_buffer(buffer),
          m_capacity(buffer ? capacity : 0),
          m_fill(std::min(m_capacity, kFirstFill)) {}

    bool seek(std::uint64_t pos) override {
        if (pos > static_cast<std::uint64_t>(LONG_MAX)) return false;
        m_begin = m_end = 0;
        m_pos = pos;
        m_fill = std::min(m_capacity, kFirstFill);
        return true;
    }

    std::size_t read(std::uint8_t* out, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            if (m_begin == m_end) {
                if (n - done >= m_fill) return done + fromFile(out + done, n - done);
                m_begin = 0;
                m_end = fromFile(m_buffer, m_fill);
                m_fill = m_capacity;  // reading on from here: RLE data
                if (m_end == 0) break;
            }
            const std::size_t take = std::min(n - done, m_end - m_begin);
            std::memcpy(out + done, m_buffer + m_begin, take);
            m_begin += take;
            done += take;
        }
        return done;
    }

    std::size_t readRows(std::uint8_t* first, std::ptrdiff_t stride, std::size_t count, std::size_t length,
                         std::size_t gap) override {
        if (m_begin != m_end || gap > sizeof m_gap)
            return ByteSource::readRows(first, stride, count, length, gap);
        constexpr std::size_t kRowsPerRead = 512;
        platform::ReadPiece pieces[2 * kRowsPerRead];
        std::size_t done = 0;
        while (done < count) {
            const std::size_t rows = std::min(kRowsPerRead, count - done);
            std::size_t n = 0;
            for (std::size_t i = 0; i < rows; ++i) {
                pieces[n++] = {first + static_cast<std::ptrdiff_t>(done + i) * stride, length};
                if (gap > 0) pieces[n++] = {m_gap, gap};  // fill bytes, all into one scratch place
            }
            const std::size_t want = rows * (length + gap);
            const std::size_t got = platform::readPieces(m_file, m_pos, pieces, n);
            m_pos += got;
            if (got < want) return done + got / (length + gap);
            done += rows;
        }
        return count;
    }

private:
    std::size_t fromFile(std::uint8_t* out, std::size_t n) {
        const platform::ReadPiece piece{out, n};
        const std::size_t got = platform::readPieces(m_file, m_pos, &piece, 1);
        m_pos += got;
        return got;
    }

    // After a seek a small block: headers and a colour table need no more, and the pixels that
    // follow them are read straight into the image.
    static constexpr std::size_t kFirstFill = 4096;

    std::FILE* m_file;
    std::uint8_t* m_buffer;
    std::size_t m_capacity;
    std::size_t m_fill = 0;
    std::size_t m_begin = 0, m_end = 0;
    std::uint64_t m_pos = 0;
    std::uint8_t m_gap[4] = {};
};

// A regular file opened for reading, with its length. Anything else (missing, a folder, a FIFO,
// a device) is not opened at all, so nothing can block or read without end.
struct OpenedFile {
    std::unique_ptr<std::FILE, FileCloser> file;
    std::unique_ptr<std::uint8_t[]> buffer;  // for a FileSource over the whole file (up to 64 KiB: a
                                             // larger one would be mapped and faulted in afresh each time)
    std::size_t capacity = 0;
    std::uint64_t size = 0;
};

bool openRegular(const char* path, OpenedFile& out) {
    if (!path || !*path) return false;
    out.file.reset(platform::openRegularFile(path, &out.size));
    return out.file != nullptr;
}

enum class Examined { CannotOpen, Refused, Readable };

Examined examine(const char* path, OpenedFile& opened, dibport::BmpLayout& layout) {
    if (!openRegular(path, opened)) return Examined::CannotOpen;
    std::uint8_t head[dibport::kHeadBytes];
    const std::size_t n = std::fread(head, 1, sizeof head, opened.file.get());
    return dibport::parseHeaders(head, n, opened.size, layout) == dibport::HeaderFault::None
               ? Examined::Readable
               : Examined::Refused;
}

// What GetData last reported, with the file it examined kept open for Load: Load reads the very
// file GetData looked at, whatever happens to the path in between, and fills no more than the
// size the host made room for. One Load per GetData; a file Load never takes is closed by the next
// GetData or when the library is unloaded.
struct Reported {
    std::string path;
    OpenedFile opened;
    dibport::BmpLayout layout;
    bool valid = false;
};
Reported g_reported;

std::int32_t getData(const char* path, ImageInfo* info) {
    g_reported = Reported();
    if (!info) return 0;
    OpenedFile opened;
    dibport::BmpLayout layout;
    switch (examine(path, opened, layout)) {
        case Examined::CannotOpen:
            return 0;
        case Examined::Refused:
            opened.file.reset();
            showRefusal();
            return 0;
        case Examined::Readable:
            break;
    }
    g_reported.path = path;
    g_reported.opened = std::move(opened);
    g_reported.layout = layout;
    g_reported.valid = true;
    *info = ImageInfo{layout.width, layout.height, 8, 0, 0};
    return 1;
}

std::int32_t load(const char* path, ImageData* data) {
    Reported reported = std::move(g_reported);
    g_reported = Reported();
    if (!data || !data->Palette || !data->Bits || !path) return 0;
    if (!reported.valid || reported.path != path || !reported.opened.file) return 0;
    // A buffer for the headers, the colour table and RLE data; rows go straight into the image.
    OpenedFile& opened = reported.opened;
    opened.capacity = static_cast<std::size_t>(std::clamp<std::uint64_t>(opened.size, 4096, 1 << 16));
    opened.buffer.reset(new (std::nothrow) std::uint8_t[opened.capacity]);
    FileSource src(opened.file.get(), opened.buffer.get(), opened.capacity);
    // The file may have been rewritten in place since: it must still be the image reported.
    std::uint8_t head[dibport::kHeadBytes];
    dibport::BmpLayout layout;
    std::FILE* f = opened.file.get();
    const long end = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    if (end < 0 || !src.seek(0)) return 0;
    const std::size_t n = src.read(head, sizeof head);
    if (dibport::parseHeaders(head, n, static_cast<std::uint64_t>(end), layout) !=
            dibport::HeaderFault::None ||
        layout.width != reported.layout.width || layout.height != reported.layout.height)
        return 0;
    if (layout.truecolour()) {
        // Held whole in RGBA, then numbered exactly or reduced as the user chooses.
        std::vector<std::uint8_t> rgba(std::size_t(layout.width) * std::size_t(layout.height) * 4, 0);
        if (!dibport::readTruecolour(src, layout, rgba.data()))
            platform::plugin::hostFileWarning(path, ZHOST_WARNING_TRUNCATED, nullptr);
        switch (quantise::offerReduction(path, rgba.data(), layout.width, layout.height, data->Palette,
                                         data->Bits)) {
            case quantise::Offered::Exact:
            case quantise::Offered::Reduced:
                return 1;
            default:
                return 0;  // declined, or no memory to reduce it (the size was checked by GetData)
        }
    }
    const bool wholeTable = dibport::readColourTable(src, layout, data->Palette);
    const bool wholePixels = dibport::readPixels(src, layout, data->Bits);
    // A file cut short gives what it holds; a host that can tell the user is told.
    if (!wholeTable || !wholePixels)
        platform::plugin::hostFileWarning(path, ZHOST_WARNING_TRUNCATED, nullptr);
    return 1;
}

// Save's failure, with the reason for a host that can give it.
std::int32_t saveFailed(const char* path, const std::string& why) {
    platform::plugin::hostFileWarning(path, ZHOST_WARNING_WRITE_FAILED, why.c_str());
    return 0;
}

std::int32_t save(const char* path, const ImageInfo* info, const ImageData* data) {
    if (!path || !*path || !info || !data || !data->Palette || !data->Bits) return 0;
    const std::int32_t w = info->Width;
    const std::int32_t h = info->Height;
    if (w <= 0 || h <= 0 || w > dibport::kMaxSide || h > dibport::kMaxSide || info->Depth != 8) return 0;

    const auto headers = dibport::makeHeaders(w, h, info->Depth);
    const std::size_t rowBytes = dibport::rowBytesFor(w);
    // Rows go out in blocks, bottom row first; the fill bytes of each row stay zero.
    const std::size_t rowsPerBlock =
        std::min<std::size_t>(std::size_t(h), std::max<std::size_t>(1, (std::size_t{1} << 16) / rowBytes));
    std::vector<std::uint8_t> block(rowsPerBlock * rowBytes, 0);

    platform::AtomicFile file(path);
    std::string why;
    if (!file.open(&why)) return saveFailed(path, why);
    bool written = file.write(headers.data(), headers.size());
    // The fourth byte of an entry is the image's transparency, which a BMP cannot hold: written as 0.
    std::uint8_t palette[dibport::kPaletteBytes];
    std::memcpy(palette, data->Palette, sizeof palette);
    for (std::size_t e = 3; e < sizeof palette; e += 4) palette[e] = 0;
    written = written && file.write(palette, sizeof palette);
    std::int32_t y = h - 1;
    while (written && y >= 0) {
        std::size_t rows = 0;
        for (; rows < rowsPerBlock && y >= 0; ++rows, --y) {
            std::memcpy(block.data() + rows * rowBytes,
                        data->Bits + static_cast<std::size_t>(y) * std::size_t(w), std::size_t(w));
        }
        written = file.write(block.data(), rows * rowBytes);
    }
    // An uncommitted file is removed; the old one stays.
    if (!written) return saveFailed(path, file.writeError());
    return file.commit(&why) ? 1 : saveFailed(path, why);
}

}  // namespace

ZUBO_IMAGE_FILE_EXPORTS(kExtensions, kDescription, getData, load, save, ([] {}));
