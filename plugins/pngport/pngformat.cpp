// SPDX-License-Identifier: GPL-3.0-or-later
#include "pngformat.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace pngport {

namespace {

// Ancillary data the decoder may hold at once (text, colour profiles), decompressed included: a
// small bomb in a text chunk is refused here rather than inflated.
constexpr std::size_t kChunkCacheLimit = std::size_t{16} << 20;

constexpr std::uint32_t kAdam7XStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kAdam7YStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t kAdam7XStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr std::uint32_t kAdam7YStep[7] = {8, 8, 8, 4, 4, 2, 2};

std::uint32_t getBe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

Fault faultOf(int err) {
    switch (err) {
        case 0:
            return Fault::None;
        case SPNG_ESIGNATURE:
            return Fault::NotPng;
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
            return Fault::TooLarge;
        case SPNG_EMEM:
            return Fault::NoMemory;
        default:
            return Fault::Damaged;
    }
}

int readFile(spng_ctx*, void* user, void* dest, std::size_t length) {
    return std::fread(dest, 1, length, static_cast<std::FILE*>(user)) == length ? 0 : SPNG_IO_EOF;
}

// Pixel i of a row of `depth`-bit samples, most significant bits first.
inline std::uint8_t sample(const std::uint8_t* row, std::size_t i, unsigned depth) {
    const std::size_t bit = i * depth;
    return static_cast<std::uint8_t>((row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1));
}

// A packed row at the start of `row` spread to one byte per pixel, in place: from the last pixel
// back, each byte is written only after the packed bytes it covers have been read.
void unpackInPlace(std::uint8_t* row, std::size_t width, unsigned depth) {
    for (std::size_t i = width; i-- > 0;) row[i] = sample(row, i, depth);
}

// Up to 256 colours numbered in the order they are met; the 257th is refused.
class ColourTable {
public:
    ColourTable() { std::fill(std::begin(m_slot), std::end(m_slot), -1); }

    // The colour's number, or -1 when it would be the 257th.
    int indexOf(std::uint32_t rgba) {
        if (rgba == m_lastColour && m_lastIndex >= 0) return m_lastIndex;
        std::uint32_t h = (rgba * 0x9E3779B1u) >> (32 - kBits);
        while (m_slot[h] >= 0) {
            if (m_colour[m_slot[h]] == rgba) return remember(rgba, m_slot[h]);
            h = (h + 1) & (kSlots - 1);
        }
        if (m_count == 256) return -1;
        m_slot[h] = static_cast<std::int16_t>(m_count);
        m_colour[m_count] = rgba;
        return remember(rgba, m_count++);
    }

    int count() const { return m_count; }
    std::uint32_t colour(int i) const { return m_colour[i]; }

private:
    int remember(std::uint32_t rgba, int index) {
        m_lastColour = rgba;
        m_lastIndex = index;
        return index;
    }
    static constexpr int kBits = 10;
    static constexpr std::uint32_t kSlots = 1u << kBits;
    std::int16_t m_slot[kSlots];
    std::uint32_t m_colour[256] = {};
    int m_count = 0;
    std::uint32_t m_lastColour = 0;
    int m_lastIndex = -1;
};

}  // namespace

std::vector<std::uint8_t> animeChunkData(std::int32_t value, std::int32_t entries,
                                         const std::uint8_t* table) {
    const std::size_t n = entries > 0 && table ? std::size_t(entries) : 0;
    std::vector<std::uint8_t> data(kAnimeHeaderBytes + n * kAnimeEntryBytes);
    putBe32(data.data(), std::uint32_t(value));
    putBe32(data.data() + 4, std::uint32_t(n));
    if (n) std::memcpy(data.data() + kAnimeHeaderBytes, table, n * kAnimeEntryBytes);
    return data;
}

bool parseAnimeChunk(const std::uint8_t* data, std::size_t length, AnimeBlock* out) {
    *out = AnimeBlock{};
    if (!data || length < kAnimeHeaderBytes) return false;
    const std::uint32_t n = getBe32(data + 4);
    if (n > kMaxAnimeEntries || length != kAnimeHeaderBytes + std::size_t(n) * kAnimeEntryBytes) return false;
    out->value = std::int32_t(getBe32(data));
    out->table.assign(data + kAnimeHeaderBytes, data + length);
    return true;
}

Decoder::Decoder() = default;

Decoder::~Decoder() {
    if (m_ctx) spng_ctx_free(m_ctx);
}

Fault Decoder::openFile(std::FILE* file, std::uint64_t fileSize) {
    if (m_ctx || !file) return Fault::Damaged;
    if (fileSize < 8) return Fault::NotPng;  // not even a signature
    // Adler-32 is not checked: the CRC of every image-data chunk already covers the same bytes.
    m_ctx = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
    if (!m_ctx) return Fault::NoMemory;
    if (spng_set_png_stream(m_ctx, readFile, file) != 0) return Fault::Damaged;
    m_file = file;
    m_size = fileSize;
    return start(fileSize);
}

Fault Decoder::openMemory(const std::uint8_t* data, std::size_t size) {
    if (m_ctx) return Fault::Damaged;
    if (size < 8) return Fault::NotPng;  // not even a signature
    if (!data) return Fault::Damaged;
    m_ctx = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
    if (!m_ctx) return Fault::NoMemory;
    if (spng_set_png_buffer(m_ctx, data, size) != 0) return Fault::Damaged;
    m_data = data;
    m_size = size;
    return start(size);
}

Fault Decoder::start(std::uint64_t sizeLimit) {
    // No chunk is longer than the file that holds it, so a claimed length past the end is refused
    // before anything is allocated for it.
    const std::size_t chunkLimit = static_cast<std::size_t>(std::min<std::uint64_t>(sizeLimit, 0x7FFFFFFFu));
    if (spng_set_image_limits(m_ctx, kMaxSide, kMaxSide) != 0 ||
        spng_set_crc_action(m_ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0 ||
        spng_set_chunk_limits(m_ctx, chunkLimit, kChunkCacheLimit) != 0)
        return Fault::Damaged;

    spng_ihdr ihdr{};
    if (const int err = spng_get_ihdr(m_ctx, &ihdr)) return faultOf(err);
    m_width = static_cast<std::int32_t>(ihdr.width);
    m_height = static_cast<std::int32_t>(ihdr.height);
    m_depth = ihdr.bit_depth;
    m_colourType = ihdr.color_type;
    m_interlaced = ihdr.interlace_method != 0;
    if (ihdr.width < 1 || ihdr.height < 1 || ihdr.width > std::uint32_t(kMaxSide) ||
        ihdr.height > std::uint32_t(kMaxSide))
        return Fault::TooLarge;
    // Deflate makes at most 1032 bytes of 1: a file too short for its rows is refused before the host
    // makes room for them (a 1 KB file claiming 16384 x 16384 pixels).
    static constexpr unsigned kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const std::uint64_t rowBytes =
        (std::uint64_t(ihdr.width) * kChannels[m_colourType % 7] * m_depth + 7) / 8;
    if (std::uint64_t(ihdr.height) * (rowBytes + 1) > sizeLimit * 1032 + 65536) return Fault::Damaged;

    // Everything up to the first image data: a damaged chunk there is refused now.
    spng_plte plte;
    int err = spng_get_plte(m_ctx, &plte);
    if (err == SPNG_ECHUNKAVAIL && m_colourType == SPNG_COLOR_TYPE_INDEXED) return Fault::Damaged;
    if (err != 0 && err != SPNG_ECHUNKAVAIL) return faultOf(err);
    readAnime();
    m_opened = true;
    return Fault::None;
}

// Bytes of the file at `offset`, wherever it is held; false when they are not all there.
bool Decoder::readAt(std::uint64_t offset, void* out, std::size_t n) const {
    if (offset > m_size || n > m_size - offset) return false;
    if (m_data) {
        std::memcpy(out, m_data + offset, n);
        return true;
    }
    return std::fseek(m_file, long(offset), SEEK_SET) == 0 && std::fread(out, 1, n, m_file) == n;
}

// libspng has read and checked (CRCs, lengths) every chunk before the image data: the animation block
// is the one zbAn chunk among them. Several, or one that is not what it claims, and the file loads
// without a block. The chunk headers are walked here rather than kept by libspng: the 0.7.3 of Debian
// 12 gives only the first of the unknown chunks it keeps (spng_get_unknown_chunks copies one entry),
// so a zbAn chunk after another program's private chunk would be lost.
void Decoder::readAnime() {
    const long resume = m_file ? std::ftell(m_file) : 0;  // where libspng goes on reading
    if (m_file && resume < 0) return;
    std::uint64_t pos = 8;
    std::uint8_t head[8];
    std::vector<std::uint8_t> data;
    int found = 0;
    while (readAt(pos, head, sizeof head)) {
        const std::uint32_t length = getBe32(head);
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || length > 0x7FFFFFFFu) break;
        if (std::memcmp(head + 4, kAnimeChunk, 4) == 0 && ++found == 1 &&
            length <= kAnimeHeaderBytes + std::uint64_t(kMaxAnimeEntries) * kAnimeEntryBytes) {
            data.resize(length);
            if (length && !readAt(pos + 8, data.data(), length)) data.clear();
        }
        pos += 12 + std::uint64_t(length);
    }
    if (m_file) std::fseek(m_file, resume, SEEK_SET);
    if (found == 1) parseAnimeChunk(data.data(), data.size(), &m_anime);
}

Fault Decoder::decode(std::uint8_t* palette, std::uint8_t* bits, std::vector<std::uint8_t>* rgba) {
    if (!m_opened || m_used || !palette || !bits) return Fault::Damaged;
    m_used = true;
    std::memset(palette, 0, kPaletteBytes);

    spng_trns trns{};
    const bool hasTrns = spng_get_trns(m_ctx, &trns) == 0;
    if (m_depth == 16) return decodeTruecolour(palette, bits, rgba);  // grey too: 16 bits are no index
    switch (m_colourType) {
        case SPNG_COLOR_TYPE_INDEXED: {
            spng_plte plte{};
            if (spng_get_plte(m_ctx, &plte) != 0) return Fault::Damaged;
            for (std::uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
                std::uint8_t* e = palette + 4 * i;
                e[0] = plte.entries[i].blue;
                e[1] = plte.entries[i].green;
                e[2] = plte.entries[i].red;
                e[3] = hasTrns && i < trns.n_type3_entries ? std::uint8_t(255 - trns.type3_alpha[i]) : 0;
            }
            return decodeIndexed(bits);
        }
        case SPNG_COLOR_TYPE_GRAYSCALE: {
            // The levels themselves are the indices; the palette is the exact ramp.
            const unsigned levels = 1u << m_depth;
            for (unsigned v = 0; v < levels; ++v) {
                const std::uint8_t grey = static_cast<std::uint8_t>(v * 255 / (levels - 1));
                std::uint8_t* e = palette + 4 * v;
                e[0] = e[1] = e[2] = grey;
                e[3] = hasTrns && trns.gray == v ? 255 : 0;
            }
            return decodeIndexed(bits);
        }
        default:
            return decodeTruecolour(palette, bits, rgba);
    }
}

// Palette and grey images: the samples as they are, one byte each.
Fault Decoder::decodeIndexed(std::uint8_t* bits) {
    if (const int err = spng_decode_image(m_ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE))
        return faultOf(err);
    const std::size_t w = std::size_t(m_width);
    const unsigned depth = m_depth;
    std::unique_ptr<std::uint8_t[]> scanline;
    if (m_interlaced) {
        scanline.reset(new (std::nothrow) std::uint8_t[w]);
        if (!scanline) return Fault::NoMemory;
    }
    int err = 0;
    do {
        spng_row_info ri{};
        if ((err = spng_get_row_info(m_ctx, &ri)) != 0) break;
        if (!m_interlaced) {
            // Straight into the image's row; a packed row is spread out where it lies.
            std::uint8_t* row = bits + std::size_t(ri.row_num) * w;
            err = spng_decode_scanline(m_ctx, row, w);
            if (err != 0 && err != SPNG_EOI) break;
            if (depth < 8) unpackInPlace(row, w, depth);
        } else {
            err = spng_decode_scanline(m_ctx, scanline.get(), w);
            if (err != 0 && err != SPNG_EOI) break;
            const int p = ri.pass;
            const std::size_t y = kAdam7YStart[p] + std::size_t(ri.scanline_idx) * kAdam7YStep[p];
            if (y >= std::size_t(m_height)) return Fault::Damaged;
            std::uint8_t* row = bits + y * w;
            const std::size_t n = (w - kAdam7XStart[p] + kAdam7XStep[p] - 1) / kAdam7XStep[p];
            for (std::size_t i = 0, x = kAdam7XStart[p]; i < n; ++i, x += kAdam7XStep[p]) {
                row[x] = depth == 8 ? scanline[i] : sample(scanline.get(), i, depth);
            }
        }
    } while (err == 0);
    return err == SPNG_EOI ? finish() : faultOf(err);
}

// The rest of the file, up to its end chunk: a cut file or a damaged chunk after the rows is
// refused too. Image data the rows did not need is passed over, not inflated.
Fault Decoder::finish() { return faultOf(spng_decode_chunks(m_ctx)); }

// Truecolour and grey with alpha: each colour numbered where it first appears, rows top to bottom.
// At the 257th colour, with somewhere to put them, the pixels so far become RGBA again from their
// numbers and the rest are decoded as they are.
Fault Decoder::decodeTruecolour(std::uint8_t* palette, std::uint8_t* bits, std::vector<std::uint8_t>* rgba) {
    if (const int err =
            spng_decode_image(m_ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE | SPNG_DECODE_TRNS))
        return faultOf(err);
    const std::size_t w = std::size_t(m_width);
    std::unique_ptr<std::uint8_t[]> scanline(new (std::nothrow) std::uint8_t[w * 4]);
    auto table = std::make_unique<ColourTable>();
    if (!scanline) return Fault::NoMemory;
    const std::size_t total = w * std::size_t(m_height);
    std::uint8_t* full = nullptr;  // the RGBA image, once there are too many colours
    int err = 0;
    do {
        spng_row_info ri{};
        if ((err = spng_get_row_info(m_ctx, &ri)) != 0) break;
        err = spng_decode_scanline(m_ctx, scanline.get(), w * 4);
        if (err != 0 && err != SPNG_EOI) break;
        const int p = m_interlaced ? ri.pass : 0;
        const std::size_t x0 = m_interlaced ? kAdam7XStart[p] : 0, dx = m_interlaced ? kAdam7XStep[p] : 1;
        const std::size_t y = m_interlaced ? kAdam7YStart[p] + std::size_t(ri.scanline_idx) * kAdam7YStep[p]
                                           : std::size_t(ri.row_num);
        if (y >= std::size_t(m_height)) return Fault::Damaged;
        std::uint8_t* row = bits + y * w;
        const std::size_t n = (w - x0 + dx - 1) / dx;
        const std::uint8_t* px = scanline.get();
        for (std::size_t i = 0, x = x0; i < n; ++i, x += dx, px += 4) {
            if (full) {
                std::memcpy(full + 4 * (y * w + x), px, 4);
                continue;
            }
            std::uint32_t colour;
            std::memcpy(&colour, px, 4);
            const int index = table->indexOf(colour);
            if (index >= 0) {
                row[x] = static_cast<std::uint8_t>(index);
                continue;
            }
            if (!rgba) return Fault::TooManyColours;
            try {
                rgba->assign(total * 4, 0);
            } catch (const std::bad_alloc&) {
                return Fault::NoMemory;
            }
            full = rgba->data();
            // Pixels not decoded yet (later passes) get colour 0 for now and their own later.
            for (std::size_t k = 0; k < total; ++k) {
                const std::uint32_t c = bits[k] < table->count() ? table->colour(bits[k]) : table->colour(0);
                std::memcpy(full + 4 * k, &c, 4);
            }
            std::memcpy(full + 4 * (y * w + x), px, 4);
        }
    } while (err == 0);
    if (err != SPNG_EOI) return faultOf(err);
    if (const Fault f = finish(); f != Fault::None) return f;
    if (full) return Fault::TooManyColours;

    // Interlaced rows come in pass order: renumber by first appearance in the finished image.
    std::uint8_t order[256];
    for (int i = 0; i < 256; ++i) order[i] = static_cast<std::uint8_t>(i);
    if (m_interlaced) {
        int remap[256];
        std::fill(std::begin(remap), std::end(remap), -1);
        int next = 0;
        for (std::size_t i = 0; i < total && next < table->count(); ++i) {
            if (remap[bits[i]] < 0) remap[bits[i]] = next++;
        }
        for (int i = 0; i < table->count(); ++i) order[remap[i]] = static_cast<std::uint8_t>(i);
        std::uint8_t lut[256];
        for (int i = 0; i < 256; ++i) lut[i] = static_cast<std::uint8_t>(remap[i] < 0 ? 0 : remap[i]);
        for (std::size_t i = 0; i < total; ++i) bits[i] = lut[bits[i]];
    }
    for (int i = 0; i < table->count(); ++i) {
        std::uint8_t c[4];
        const std::uint32_t rgba = table->colour(order[i]);
        std::memcpy(c, &rgba, 4);
        std::uint8_t* e = palette + 4 * i;
        e[0] = c[2];
        e[1] = c[1];
        e[2] = c[0];
        e[3] = static_cast<std::uint8_t>(255 - c[3]);
    }
    return Fault::None;
}

namespace {

struct EncodeContext {
    WriteFn write;
    void* user;
};

int writeOut(spng_ctx*, void* user, void* src, std::size_t length) {
    auto* c = static_cast<EncodeContext*>(user);
    return c->write(c->user, src, length) ? 0 : SPNG_IO_ERROR;
}

struct CtxFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

}  // namespace

bool encode(std::int32_t width, std::int32_t height, const std::uint8_t* palette, const std::uint8_t* bits,
            WriteFn write, void* user, std::int32_t animeValue, std::int32_t animeEntries,
            const std::uint8_t* animeTable) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || !palette || !bits || !write)
        return false;
    if (!animeTable || animeEntries < 0) animeEntries = 0;
    if (std::uint32_t(animeEntries) > kMaxAnimeEntries) return false;
    // The context refers to the chunk until it is freed: both outlive it.
    std::vector<std::uint8_t> anime;
    spng_unknown_chunk chunk{};
    std::unique_ptr<spng_ctx, CtxFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return false;
    EncodeContext out{write, user};
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(width);
    ihdr.height = std::uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = 256;
    spng_trns trns{};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* e = palette + 4 * i;
        plte.entries[i] = {e[2], e[1], e[0], 255};
        trns.type3_alpha[i] = static_cast<std::uint8_t>(255 - e[3]);
        if (e[3] != 0) trns.n_type3_entries = std::uint32_t(i) + 1;  // trailing opaque entries left out
    }
    // Palette indices gain nothing from the prediction filters, which only cost time.
    if (spng_set_png_stream(ctx.get(), writeOut, &out) != 0 ||
        spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, kWriteLevel) != 0 ||
        spng_set_option(ctx.get(), SPNG_IMG_MEM_LEVEL, kWriteMemLevel) != 0 ||
        spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, Z_DEFAULT_STRATEGY) != 0 ||
        spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE) != 0 ||
        spng_set_ihdr(ctx.get(), &ihdr) != 0 || spng_set_plte(ctx.get(), &plte) != 0)
        return false;
    if (trns.n_type3_entries > 0 && spng_set_trns(ctx.get(), &trns) != 0) return false;
    if (animeValue != 0 || animeEntries > 0) {
        anime = animeChunkData(animeValue, animeEntries, animeTable);
        std::memcpy(chunk.type, kAnimeChunk, 4);
        chunk.length = anime.size();
        chunk.data = anime.data();
        chunk.location = SPNG_AFTER_PLTE;
        if (spng_set_unknown_chunks(ctx.get(), &chunk, 1) != 0) return false;
    }
    const std::size_t size = std::size_t(width) * std::size_t(height);
    return spng_encode_image(ctx.get(), bits, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0;
}

}  // namespace pngport
