// SPDX-License-Identifier: GPL-3.0-or-later
#include "gifformat.h"

#include <gif_lib.h>
#include <zanime.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

namespace gifport {

const char* const kFrameOutsideText = "フレームが画像の外にあります。";

namespace {

// Frames a file may hold: a sheet of more is no sheet anyone draws on, and each one costs a table.
constexpr std::size_t kMaxFrames = 16384;
// LZW yields at most 4096 pixels per code, and a code takes at least 3 bits: a frame claiming more
// pixels than its data could give is refused before anything is allocated for it.
constexpr std::uint64_t kPixelsPerByte = 11000;
// A sheet the file's bytes could not fill (a huge screen around tiny frames) is refused beyond this.
constexpr std::uint64_t kFreeSheetPixels = std::uint64_t{1} << 24;

constexpr int kDisposeBackground = 2;
constexpr int kDisposePrevious = 3;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

int readBytes(GifFileType* gif, GifByteType* buffer, int length) {
    auto* r = static_cast<Reader*>(gif->UserData);
    if (length <= 0) return 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(length), r->size - r->pos);
    std::memcpy(buffer, r->data + r->pos, n);
    r->pos += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

Fault faultOf(int err) { return err == D_GIF_ERR_NOT_ENOUGH_MEM ? Fault::NoMemory : Fault::Damaged; }

std::uint32_t rgbKey(const std::uint8_t* e) {
    return std::uint32_t(e[0]) << 16 | std::uint32_t(e[1]) << 8 | e[2];
}

}  // namespace

struct Frame {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int disposal = 0;
    int transparent = -1;                 // the index its pixels leave undrawn, or -1
    std::uint32_t delay = 0;              // hundredths of a second
    std::vector<std::uint8_t> local;      // its own colour table, 3 bytes an entry; empty: the global one
    std::array<std::int16_t, 256> lut{};  // its indices in the sheet's palette; -1: past its table
    bool identity = false;                // draws every index as it is: decoded straight into place
};

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

std::int32_t Decoder::animeValue() const { return m_frames.size() > 1 ? std::int32_t(ZANIME_VALUE) : 0; }

std::int32_t Decoder::animeEntries() const {
    return m_frames.size() > 1 ? std::int32_t(m_frames.size()) + (m_hasLoop ? 1 : 0) : 0;
}

Fault Decoder::open(const std::uint8_t* data, std::size_t size) {
    if (m_opened || m_data) return Fault::Damaged;
    if (size < 6 || !data || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return Fault::NotGif;
    if (size > kMaxFileBytes) return Fault::TooLarge;
    m_data = data;
    m_size = size;
    if (const Fault f = walk<std::uint8_t>(false, nullptr); f != Fault::None) return f;
    // More colours than one palette holds: the frames are composed in colour, to be reduced.
    if (const Fault f = mergeColours(); f == Fault::TooManyColours)
        m_reduce = true;
    else if (f != Fault::None)
        return f;
    m_opened = true;
    return Fault::None;
}

// The colour of each index of a frame's table as an RGBA pixel (red first in memory); past the
// table: not drawable.
void Decoder::coloursOf(const Frame& f, std::array<std::uint32_t, 256>& out,
                        std::array<bool, 256>& valid) const {
    const std::vector<std::uint8_t>& table = f.local.empty() ? m_global : f.local;
    valid.fill(false);
    out.fill(0);
    for (std::size_t i = 0; i < table.size() / 3; ++i) {
        const std::uint8_t rgba[4] = {table[3 * i], table[3 * i + 1], table[3 * i + 2], 255};
        std::memcpy(&out[i], rgba, 4);
        valid[i] = true;
    }
}

// What the screen starts as, and rule 2 clears to, as a pixel: the transparent entry (or nothing at
// all), else the background colour of the global table, else the palette's first entry.
template <>
std::uint8_t Decoder::screenFill<std::uint8_t>() const {
    return std::uint8_t(m_transparent >= 0 ? m_transparent
                        : (m_background >= 0 && std::size_t(m_background) < m_global.size() / 3)
                            ? m_background
                            : 0);
}

template <>
std::uint32_t Decoder::screenFill<std::uint32_t>() const {
    if (m_clearsToTransparent) return 0;
    std::uint8_t rgba[4] = {m_palette[2], m_palette[1], m_palette[0], 255};
    if (m_background >= 0 && std::size_t(m_background) < m_global.size() / 3)
        std::memcpy(rgba, &m_global[3 * std::size_t(m_background)], 3);
    std::uint32_t v = 0;
    std::memcpy(&v, rgba, 4);
    return v;
}

// One pass over the file. Opening, it records the frames and passes over their image data; decoding,
// it composes each frame on the screen and copies it into its cell of the sheet: as palette indices
// (Pixel one byte) or, when the frames hold too many colours for one palette, as RGBA pixels.
template <typename Pixel>
Fault Decoder::walk(bool decoding, Pixel* bits) {
    constexpr bool kIndexed = sizeof(Pixel) == 1;
    Reader reader{m_data, m_size, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readBytes, &err));
    if (!gif) return err == D_GIF_ERR_NOT_GIF_FILE ? Fault::NotGif : faultOf(err);

    if (!decoding) {
        if (gif->SWidth < 1 || gif->SHeight < 1) return Fault::Damaged;
        if (gif->SWidth > kMaxSide || gif->SHeight > kMaxSide) return Fault::TooLarge;
        m_screenWidth = gif->SWidth;
        m_screenHeight = gif->SHeight;
        m_background = gif->SBackGroundColor;
        if (const ColorMapObject* map = gif->SColorMap) {
            const int count = std::clamp(map->ColorCount, 0, 256);
            for (int i = 0; i < count; ++i) {
                m_global.push_back(map->Colors[i].Red);
                m_global.push_back(map->Colors[i].Green);
                m_global.push_back(map->Colors[i].Blue);
            }
        }
    }

    const std::size_t W = std::size_t(m_screenWidth), H = std::size_t(m_screenHeight);
    std::vector<Pixel> canvas, saved;
    std::vector<std::uint8_t> codes, pixels;  // a frame's LZW codes, and its indices
    Pixel fill = 0;
    std::array<std::uint32_t, 256> colours{};
    std::array<bool, 256> drawable{};
    if (decoding) {
        fill = screenFill<Pixel>();
        canvas.assign(W * H, fill);
        std::fill_n(bits, std::size_t(m_sheetWidth) * std::size_t(m_sheetHeight), fill);
    }

    int disposal = 0, transparent = -1;
    std::uint32_t delay = 0;
    std::size_t index = 0;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            // A file that ends where a record would start lacks only its trailer: its frames are whole.
            if (reader.pos == reader.size && index > 0) break;
            return faultOf(gif->Error);
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return faultOf(gif->Error);
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                disposal = (block[1] >> 2) & 7;
                transparent = (block[1] & 1) ? block[4] : -1;
                delay = std::uint32_t(block[2]) | std::uint32_t(block[3]) << 8;
            }
            bool looping = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                           (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                            std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return faultOf(gif->Error);
                if (looping && block && block[0] >= 3 && block[1] == 1) {
                    if (!decoding && !m_hasLoop) {
                        m_hasLoop = true;
                        m_loop = std::uint32_t(block[2]) | std::uint32_t(block[3]) << 8;
                    }
                    looping = false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return Fault::Damaged;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return faultOf(gif->Error);
        const GifImageDesc& desc = gif->Image;

        if (!decoding) {
            if (m_frames.size() == kMaxFrames) return Fault::TooLarge;
            Frame f;
            f.left = desc.Left;
            f.top = desc.Top;
            f.width = desc.Width;
            f.height = desc.Height;
            f.interlaced = desc.Interlace;
            f.disposal = disposal;
            f.transparent = transparent;
            f.delay = delay;
            if (f.width < 1 || f.height < 1 || f.left < 0 || f.top < 0 || f.left + f.width > m_screenWidth ||
                f.top + f.height > m_screenHeight)
                return Fault::Damaged;
            if (const ColorMapObject* map = desc.ColorMap) {
                const int count = std::clamp(map->ColorCount, 0, 256);
                for (int i = 0; i < count; ++i) {
                    f.local.push_back(map->Colors[i].Red);
                    f.local.push_back(map->Colors[i].Green);
                    f.local.push_back(map->Colors[i].Blue);
                }
            }
            if (f.local.empty() && m_global.empty()) return Fault::Damaged;  // no colours at all
            // The image data, passed over: counted, so that a claim it cannot hold is refused now.
            int codeSize = 0;
            GifByteType* block = nullptr;
            std::uint64_t bytes = 0;
            if (DGifGetCode(gif.get(), &codeSize, &block) == GIF_ERROR) return faultOf(gif->Error);
            while (block) {
                bytes += block[0];
                if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) return faultOf(gif->Error);
            }
            if (std::uint64_t(f.width) * std::uint64_t(f.height) > (bytes + 1) * kPixelsPerByte)
                return Fault::Damaged;
            m_frames.push_back(std::move(f));
            // The sheet grows with every frame: refused as soon as it no longer fits.
            const std::size_t n = m_frames.size();
            const std::size_t columns = std::size_t(std::ceil(std::sqrt(double(n))));
            const std::size_t rows = (n + columns - 1) / columns;
            if (columns * W > std::size_t(kMaxSide) || rows * H > std::size_t(kMaxSide))
                return Fault::TooLarge;
            m_columns = std::int32_t(columns);
            m_sheetWidth = std::int32_t(columns * W);
            m_sheetHeight = std::int32_t(rows * H);
        } else {
            if (index >= m_frames.size()) return Fault::Damaged;
            const Frame& f = m_frames[index];
            if (desc.Left != f.left || desc.Top != f.top || desc.Width != f.width || desc.Height != f.height)
                return Fault::Damaged;
            const std::size_t fw = std::size_t(f.width), fh = std::size_t(f.height);
            if (f.disposal == kDisposePrevious) {
                saved.resize(fw * fh);
                for (std::size_t y = 0; y < fh; ++y)
                    std::copy_n(&canvas[(std::size_t(f.top) + y) * W + std::size_t(f.left)], fw,
                                &saved[y * fw]);
            }
            if constexpr (!kIndexed) coloursOf(f, colours, drawable);
            // The frame's codes, joined out of their sub-blocks and decoded whole: straight into the
            // screen when the frame draws every index as it is over whole rows, else into `pixels`.
            int codeSize = 0;
            GifByteType* block = nullptr;
            codes.clear();
            if (DGifGetCode(gif.get(), &codeSize, &block) == GIF_ERROR) return faultOf(gif->Error);
            while (block) {
                codes.insert(codes.end(), block + 1, block + 1 + block[0]);
                if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) return faultOf(gif->Error);
            }
            bool direct = false;
            if constexpr (kIndexed) direct = f.identity && !f.interlaced && fw == W;
            if (direct) {
                if (!lzwDecode(codes.data(), codes.size(), codeSize,
                               reinterpret_cast<std::uint8_t*>(&canvas[std::size_t(f.top) * W]), fw * fh))
                    return Fault::Damaged;
            } else {
                pixels.resize(fw * fh);
                if (!lzwDecode(codes.data(), codes.size(), codeSize, pixels.data(), fw * fh))
                    return Fault::Damaged;
                // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th
                // from 2, every 2nd from 1.
                static constexpr std::size_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
                const int passes = f.interlaced ? 4 : 1;
                const std::uint8_t* row = pixels.data();
                for (int p = 0; p < passes; ++p) {
                    const std::size_t start = f.interlaced ? kStart[p] : 0,
                                      step = f.interlaced ? kStep[p] : 1;
                    for (std::size_t y = start; y < fh; y += step, row += fw) {
                        Pixel* out = &canvas[(std::size_t(f.top) + y) * W + std::size_t(f.left)];
                        if constexpr (kIndexed) {
                            if (f.identity) {
                                std::memcpy(out, row, fw);
                                continue;
                            }
                        }
                        for (std::size_t x = 0; x < fw; ++x) {
                            const int v = row[x];
                            if (v == f.transparent) continue;
                            if constexpr (kIndexed) {
                                const int to = f.lut[std::size_t(v)];
                                if (to < 0) return Fault::Damaged;  // a pixel past its colour table
                                out[x] = std::uint8_t(to);
                            } else {
                                if (!drawable[std::size_t(v)]) return Fault::Damaged;
                                out[x] = colours[std::size_t(v)];
                            }
                        }
                    }
                }
            }
            // Into its cell.
            const std::size_t cellX = (index % std::size_t(m_columns)) * W;
            const std::size_t cellY = (index / std::size_t(m_columns)) * H;
            for (std::size_t y = 0; y < H; ++y)
                std::copy_n(&canvas[y * W], W, bits + (cellY + y) * std::size_t(m_sheetWidth) + cellX);
            // What the next frame is drawn over.
            if (f.disposal == kDisposeBackground) {
                for (std::size_t y = 0; y < fh; ++y)
                    std::fill_n(&canvas[(std::size_t(f.top) + y) * W + std::size_t(f.left)], fw, fill);
            } else if (f.disposal == kDisposePrevious) {
                for (std::size_t y = 0; y < fh; ++y)
                    std::copy_n(&saved[y * fw], fw,
                                &canvas[(std::size_t(f.top) + y) * W + std::size_t(f.left)]);
            }
        }
        ++index;
        disposal = 0;
        transparent = -1;
        delay = 0;
    }
    if (index == 0) return Fault::Damaged;  // no image at all
    if (decoding && index != m_frames.size()) return Fault::Damaged;
    if (!decoding) {
        // The sheet is as large as the bytes could fill, give or take a screen of free pixels.
        const std::uint64_t sheet = std::uint64_t(m_sheetWidth) * std::uint64_t(m_sheetHeight);
        if (sheet > kFreeSheetPixels + std::uint64_t(m_size) * kPixelsPerByte) return Fault::Damaged;
    }
    return Fault::None;
}

// One palette for all frames: the global table as it stands, index for index; then each local table's
// colours, a colour the palette already has opaque taking that entry, any other added at the end.
// When some frame has a transparent index and the screen can show nothing, one entry is the
// transparent one: that index itself when the first such frame uses the global table, else an entry
// added for it.
Fault Decoder::mergeColours() {
    std::memset(m_palette, 0, sizeof m_palette);
    const int globalCount = int(m_global.size() / 3);
    int count = globalCount;
    for (int i = 0; i < globalCount; ++i) {
        m_palette[4 * i] = m_global[3 * std::size_t(i) + 2];
        m_palette[4 * i + 1] = m_global[3 * std::size_t(i) + 1];
        m_palette[4 * i + 2] = m_global[3 * std::size_t(i)];
    }
    m_transparent = -1;
    // Transparent pixels of a frame drawn over a whole opaque picture only let the picture show
    // through: the sheet needs a transparent entry only where the screen can show nothing, that is
    // when the first frame leaves part of it undrawn or a frame is cleared to the background.
    const Frame& first = m_frames.front();
    bool showsNothing = first.transparent >= 0 || first.left != 0 || first.top != 0 ||
                        first.width != m_screenWidth || first.height != m_screenHeight;
    for (std::size_t k = 0; k + 1 < m_frames.size(); ++k)
        showsNothing |= m_frames[k].disposal == kDisposeBackground;
    m_clearsToTransparent = false;
    for (const Frame& f : m_frames) m_clearsToTransparent |= showsNothing && f.transparent >= 0;
    for (const Frame& f : m_frames) {
        if (!showsNothing) break;
        if (f.transparent < 0) continue;
        if (f.local.empty() && f.transparent < globalCount) {
            m_transparent = f.transparent;
        } else {
            if (count == 256) return Fault::TooManyColours;
            m_transparent = count++;
        }
        break;
    }
    std::unordered_map<std::uint32_t, int> opaque;
    for (int i = 0; i < globalCount; ++i)
        if (i != m_transparent) opaque.emplace(rgbKey(&m_global[3 * std::size_t(i)]), i);

    for (Frame& f : m_frames) {
        f.lut.fill(-1);
        const std::vector<std::uint8_t>& table = f.local.empty() ? m_global : f.local;
        const int entries = int(table.size() / 3);
        for (int i = 0; i < entries; ++i) {
            if (i == f.transparent) continue;
            if (f.local.empty() && i != m_transparent) {
                f.lut[std::size_t(i)] = std::int16_t(i);
                continue;
            }
            const std::uint8_t* rgb = &table[3 * std::size_t(i)];
            auto [it, added] = opaque.emplace(rgbKey(rgb), count);
            if (added) {
                if (count == 256) return Fault::TooManyColours;
                m_palette[4 * count] = rgb[2];
                m_palette[4 * count + 1] = rgb[1];
                m_palette[4 * count + 2] = rgb[0];
                ++count;
            }
            f.lut[std::size_t(i)] = std::int16_t(it->second);
        }
        f.identity = f.transparent < 0;
        for (int i = 0; i < 256 && f.identity; ++i) f.identity = f.lut[std::size_t(i)] == i;
    }
    if (m_transparent >= 0) m_palette[4 * m_transparent + 3] = 255;
    return Fault::None;
}

Fault Decoder::decode(std::uint8_t* palette, std::uint8_t* bits, std::uint8_t* table) {
    if (!m_opened || m_used || m_reduce || !palette || !bits) return Fault::Damaged;
    const std::int32_t entries = animeEntries();
    if (entries > 0 && !table) return Fault::Damaged;
    m_used = true;
    std::memcpy(palette, m_palette, kPaletteBytes);
    writeTable(table);
    return walk(true, bits);
}

Fault Decoder::decodeColours(std::uint32_t* pixels, std::uint8_t* table) {
    if (!m_opened || m_used || !m_reduce || !pixels) return Fault::Damaged;
    const std::int32_t entries = animeEntries();
    if (entries > 0 && !table) return Fault::Damaged;
    m_used = true;
    writeTable(table);
    return walk(true, pixels);
}

void Decoder::writeTable(std::uint8_t* table) const {
    const std::int32_t entries = animeEntries();
    for (std::int32_t k = 0; k < entries; ++k) {
        std::uint8_t* e = table + std::size_t(k) * kEntryBytes;
        if (std::size_t(k) < m_frames.size()) {
            const ZAnimeFrame frame{(k % m_columns) * m_screenWidth, (k / m_columns) * m_screenHeight,
                                    m_screenWidth, m_screenHeight, m_frames[std::size_t(k)].delay * 10};
            zanime_write_frame(e, &frame);
        } else {
            const ZAnimeLoop loop{m_loop};
            zanime_write_loop(e, &loop);
        }
    }
}

namespace {

struct Rect {
    std::int32_t x, y, width, height;
    std::uint32_t delay;  // milliseconds
};

// Codes packed from the low bit up into bytes, the bytes into sub-blocks of 255. With a sink, what
// is done is handed on once a megabyte has gathered, so a large image is not held twice.
class CodeWriter {
public:
    CodeWriter(std::vector<std::uint8_t>& out, ByteSink* sink) : m_out(out), m_sink(sink) { startBlock(); }
    void put(std::uint32_t code, int width) {
        m_acc |= std::uint64_t{code} << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            byte(static_cast<std::uint8_t>(m_acc));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    void finish() {
        if (m_bits > 0) byte(static_cast<std::uint8_t>(m_acc));
        m_acc = 0;
        m_bits = 0;
        const std::size_t n = m_out.size() - m_block - 1;
        if (n == 0) {
            m_out.back() = 0;  // the empty sub-block ends the data
            return;
        }
        m_out[m_block] = static_cast<std::uint8_t>(n);
        m_out.push_back(0);
    }

private:
    void startBlock() {
        if (m_sink && m_out.size() >= (1u << 20)) {
            m_sink->drain(m_out);
            m_out.clear();
        }
        m_block = m_out.size();
        m_out.push_back(0);
    }
    void byte(std::uint8_t b) {
        m_out.push_back(b);
        if (m_out.size() - m_block - 1 == 255) {
            m_out[m_block] = 255;
            startBlock();
        }
    }
    std::vector<std::uint8_t>& m_out;
    ByteSink* m_sink;
    std::size_t m_block = 0;
    std::uint64_t m_acc = 0;
    int m_bits = 0;
};

// The strings met so far: (prefix code << 8 | index) -> code, open addressing over twice the most
// codes a table holds, so a probe rarely goes past its first slot.
class CodeTable {
public:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    CodeTable() { clear(); }
    void clear() { m_slots.fill(kEmpty); }
    // The code of `key`, or -1 with `slot` where it goes.
    std::int32_t find(std::uint32_t key, std::uint32_t& slot) const {
        std::uint32_t i = (key * 0x9E3779B1u) >> (32 - kBits);
        for (;;) {
            const std::uint32_t e = m_slots[i];
            if (e == kEmpty) {
                slot = i;
                return -1;
            }
            if ((e >> 12) == key) return static_cast<std::int32_t>(e & 0xFFF);
            i = (i + 1) & (kSize - 1);
        }
    }
    void insert(std::uint32_t slot, std::uint32_t key, std::uint32_t code) {
        m_slots[slot] = key << 12 | code;
    }

private:
    static constexpr int kBits = 13;
    static constexpr std::uint32_t kSize = 1u << kBits;
    std::array<std::uint32_t, kSize> m_slots;
};

}  // namespace

void lzwEncode(const std::uint8_t* bits, std::size_t stride, std::int32_t width, std::int32_t height,
               std::vector<std::uint8_t>& out, ByteSink* sink) {
    constexpr std::uint32_t kClear = 256, kEnd = 257, kFirstFree = 258, kLastCode = 4095;
    out.push_back(8);  // minimum code size
    CodeWriter codes(out, sink);
    auto table = std::make_unique<CodeTable>();
    int codeWidth = 9;
    std::uint32_t nextCode = kFirstFree;
    std::uint32_t widthLimit = 1u << codeWidth;
    // A code is written at the width of the moment; the width grows once the next free code no
    // longer fits, checked after each code below the special ones, as readers expect.
    const auto emit = [&](std::uint32_t code) {
        codes.put(code, codeWidth);
        if (nextCode >= widthLimit && code <= kLastCode) widthLimit = 1u << ++codeWidth;
    };
    emit(kClear);
    if (width < 1 || height < 1) {
        emit(kEnd);
        codes.finish();
        return;
    }
    std::uint32_t current = bits[0];
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bits + std::size_t(y) * stride;
        for (std::int32_t x = y == 0 ? 1 : 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t key = current << 8 | pixel;
            std::uint32_t slot = 0;
            const std::int32_t found = table->find(key, slot);
            if (found >= 0) {
                current = static_cast<std::uint32_t>(found);
                continue;
            }
            emit(current);
            current = pixel;
            if (nextCode >= kLastCode) {
                emit(kClear);
                nextCode = kFirstFree;
                codeWidth = 9;
                widthLimit = 1u << codeWidth;
                table->clear();
            } else {
                table->insert(slot, key, nextCode++);
            }
        }
    }
    emit(current);
    emit(kEnd);
    codes.finish();
}

bool lzwDecode(const std::uint8_t* codes, std::size_t size, int minCodeSize, std::uint8_t* out,
               std::size_t pixels) {
    if (minCodeSize < 1 || minCodeSize > 8) return false;
    constexpr std::uint32_t kNone = 0xFFFF, kTableSize = 4096;
    // Each code's string: its last index, the code before it and its length; the first index of a
    // string is that of its chain's end, kept to make a new entry without walking.
    struct Entry {
        std::uint16_t prefix;
        std::uint8_t last;
        std::uint8_t first;
        std::uint16_t length;
    };
    std::vector<Entry> table(kTableSize);
    const std::uint32_t clear = 1u << minCodeSize, end = clear + 1;
    for (std::uint32_t i = 0; i < clear; ++i)
        table[i] = {std::uint16_t(kNone), std::uint8_t(i), std::uint8_t(i), 1};
    std::uint32_t next = clear + 2;
    int width = minCodeSize + 1;
    std::uint32_t previous = kNone;
    std::uint64_t acc = 0;
    int bits = 0;
    std::size_t in = 0, done = 0;
    while (done < pixels) {
        while (bits < width) {
            if (in == size) return false;  // the codes end before the last pixel
            acc |= std::uint64_t{codes[in++]} << bits;
            bits += 8;
        }
        const std::uint32_t code = static_cast<std::uint32_t>(acc) & ((1u << width) - 1);
        acc >>= width;
        bits -= width;
        if (code == clear) {
            next = clear + 2;
            width = minCodeSize + 1;
            previous = kNone;
            continue;
        }
        if (code == end) return false;  // ended before the last pixel
        std::uint32_t firstOfNew = 0;
        if (code < next) {
            firstOfNew = table[code].first;
        } else if (code == next && previous != kNone) {
            firstOfNew = table[previous].first;  // the string not yet in the table: previous + its first
        } else {
            return false;  // a code past the table
        }
        // The new entry: the previous string and the first index of this one.
        if (previous != kNone && next < kTableSize) {
            const Entry& p = table[previous];
            table[next] = {std::uint16_t(previous), std::uint8_t(firstOfNew), p.first,
                           std::uint16_t(p.length + 1)};
            ++next;
            if (next == (1u << width) && width < 12) ++width;
        }
        // Its string, written from its end back; what lies past the last pixel is left out.
        const Entry& e = table[code];
        std::size_t length = e.length;
        std::uint32_t c = code;
        const std::size_t room = pixels - done;
        while (length > room) {
            c = table[c].prefix;
            --length;
        }
        std::uint8_t* at = out + done + length;
        for (std::size_t k = 0; k < length; ++k) {
            *--at = table[c].last;
            c = table[c].prefix;
        }
        done += length;
        previous = code;
    }
    return true;
}

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

bool encode(std::int32_t width, std::int32_t height, const std::uint8_t* palette, const std::uint8_t* bits,
            std::int32_t animeValue, std::int32_t animeEntries, const std::uint8_t* table, WriteFn write,
            void* user, std::string* why) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || !palette || !bits || !write)
        return false;
    std::vector<Rect> frames;
    bool hasLoop = false;
    std::uint32_t loop = 0;
    if (zanime_is_zubo(animeValue) && table && animeEntries > 0) {
        for (std::int32_t k = 0; k < animeEntries; ++k) {
            ZAnimeFrame f;
            if (!zanime_read_frame(table + std::size_t(k) * kEntryBytes, &f)) continue;
            // Limited to the sheet; a frame with nothing left of it cannot be written.
            const std::int32_t right = std::min(f.x + f.width, width),
                               bottom = std::min(f.y + f.height, height);
            if (right <= f.x || bottom <= f.y) {
                if (why) *why = kFrameOutsideText;
                return false;
            }
            frames.push_back({f.x, f.y, right - f.x, bottom - f.y, f.delay});
        }
        hasLoop = zanime_loop_count(animeValue, animeEntries, table, &loop);
    }
    const bool animated = !frames.empty();
    if (!animated) frames.push_back({0, 0, width, height, 0});

    std::int32_t screenWidth = 0, screenHeight = 0;
    for (const Rect& r : frames) {
        screenWidth = std::max(screenWidth, r.width);
        screenHeight = std::max(screenHeight, r.height);
    }
    int transparent = -1;
    for (int i = 0; i < 256 && transparent < 0; ++i)
        if (palette[4 * i + 3] == 255) transparent = i;

    // The file is put together in memory and handed over a megabyte or so at a time.
    ByteSink sink{write, user};
    std::vector<std::uint8_t> out;
    out.reserve((1u << 20) + 4096);
    const char header[] = "GIF89a";
    out.insert(out.end(), header, header + 6);
    put16(out, std::uint32_t(screenWidth));
    put16(out, std::uint32_t(screenHeight));
    out.push_back(0xF7);  // a global colour table of 256 entries, 8 bits of colour resolution
    // The background is the transparent entry, so that readers clearing to either show the same.
    out.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0));
    out.push_back(0);  // no aspect ratio
    for (int i = 0; i < 256; ++i) {
        out.push_back(palette[4 * i + 2]);
        out.push_back(palette[4 * i + 1]);
        out.push_back(palette[4 * i]);
    }
    if (animated && hasLoop) {
        const std::uint32_t count = std::min<std::uint32_t>(loop, 0xFFFF);
        const std::uint8_t app[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C',
                                    'A',  'P',  'E', '2', '.', '0', 3,   1};
        out.insert(out.end(), app, app + sizeof app);
        put16(out, count);
        out.push_back(0);
    }
    for (const Rect& r : frames) {
        if (animated || transparent >= 0) {
            // Each frame replaces the one before: cleared to the background (the transparent entry)
            // where it has transparency, so that no earlier frame shows through.
            const int disposal = animated ? (transparent >= 0 ? 2 : 1) : 0;
            const std::uint32_t delay = std::min<std::uint32_t>((r.delay + 5) / 10, 0xFFFF);
            out.insert(out.end(), {0x21, 0xF9, 4});
            out.push_back(static_cast<std::uint8_t>(disposal << 2 | (transparent >= 0 ? 1 : 0)));
            put16(out, delay);
            out.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0));
            out.push_back(0);
        }
        out.push_back(0x2C);  // image descriptor at the screen's top left, no local table
        put16(out, 0);
        put16(out, 0);
        put16(out, std::uint32_t(r.width));
        put16(out, std::uint32_t(r.height));
        out.push_back(0);
        lzwEncode(bits + std::size_t(r.y) * std::size_t(width) + std::size_t(r.x), std::size_t(width),
                  r.width, r.height, out, &sink);
        if (!sink.ok) return false;
    }
    out.push_back(0x3B);
    sink.drain(out);
    return sink.ok;
}

}  // namespace gifport
