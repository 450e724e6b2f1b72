// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/blockpng.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "image/zimage.h"

namespace document {

namespace {

// zlib level of clipboard images: they are made on every copy, so speed counts more than size.
constexpr int kLevel = 5;
// Ancillary data the decoder may hold at once (text, colour profiles), decompressed included.
constexpr std::size_t kChunkCacheLimit = std::size_t{16} << 20;

// Adam7 pass origins and strides: pass p covers columns XStart, XStart+XStep, ... of rows YStart,
// YStart+YStep, ...; index 1, for example, starts at column 4 of row 0 and steps 8 both ways.
constexpr std::uint32_t kAdam7XStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kAdam7YStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t kAdam7XStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr std::uint32_t kAdam7YStep[7] = {8, 8, 8, 4, 4, 2, 2};

// Lets each context live in a unique_ptr so it is freed on every early return.
struct CtxFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

// spng write callback: each piece of encoded output is appended to the vector given as `user`; a
// failed allocation becomes SPNG_IO_ERROR so the encoder stops instead of an exception passing
// through the C library.
int appendBytes(spng_ctx*, void* user, void* src, std::size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(user);
    try {
        const auto* p = static_cast<const std::uint8_t*>(src);
        out->insert(out->end(), p, p + length);
    } catch (const std::bad_alloc&) {
        return SPNG_IO_ERROR;
    }
    return 0;
}

// Only the faults callers tell apart get their own value; every other spng error, CRC mismatches
// and cut files included, counts as Damaged.
BlockFault faultOf(int err) {
    switch (err) {
        case 0:
            return BlockFault::None;
        case SPNG_ESIGNATURE:
            return BlockFault::NotPng;
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
            return BlockFault::TooLarge;
        case SPNG_EMEM:
            return BlockFault::NoMemory;
        default:
            return BlockFault::Damaged;
    }
}

// Sample i of a row of `depth`-bit samples, most significant bits first.
inline std::uint8_t sample(const std::uint8_t* row, std::size_t i, unsigned depth) {
    // For depth 2 and i = 5: bit 10, so byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3,
    // which is the second field of that byte counting from its top bits.
    if (depth == 8) return row[i];
    const std::size_t bit = i * depth;
    return static_cast<std::uint8_t>((row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1));
}

// The rows of a PNG, one scanline at a time, with where each sample of it goes in the image.
class RowReader {
public:
    RowReader(spng_ctx* ctx, std::size_t width, std::size_t height, bool interlaced)
        : m_ctx(ctx), m_width(width), m_height(height), m_interlaced(interlaced) {}

    // Calls visit(scanline, samples, first offset, step) per scanline; returns the fault at the end.
    template <class Visit>
    BlockFault read(int format, std::size_t bytesPerRow, Visit&& visit) {
        // Progressive decoding lets rows be pulled one at a time; tRNS is applied only for RGBA8,
        // since indexed and grey callers read the tRNS chunk themselves.
        int flags = SPNG_DECODE_PROGRESSIVE;
        if (format == SPNG_FMT_RGBA8) flags |= SPNG_DECODE_TRNS;
        if (const int err = spng_decode_image(m_ctx, nullptr, 0, format, flags)) return faultOf(err);
        // One scanline buffer of bytesPerRow bytes, reused for every row.
        std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[bytesPerRow]);
        if (!line) return BlockFault::NoMemory;
        int err = 0;
        do {
            spng_row_info ri{};
            // The row info describes the scanline about to be decoded, so it is fetched before
            // spng_decode_scanline advances.
            if ((err = spng_get_row_info(m_ctx, &ri)) != 0) break;
            err = spng_decode_scanline(m_ctx, line.get(), bytesPerRow);
            // The last scanline arrives with SPNG_EOI and is still visited; the loop then ends
            // because err is no longer 0.
            if (err != 0 && err != SPNG_EOI) break;
            const int p = m_interlaced ? ri.pass : 0;
            const std::size_t x0 = m_interlaced ? kAdam7XStart[p] : 0, dx = m_interlaced ? kAdam7XStep[p] : 1;
            // Interlaced rows sit at the pass's start row plus their index times its row step:
            // pass index 3, scanline 2 is row 0 + 2 * 4 = 8, with columns 2, 6, 10 and so on.
            const std::size_t y = m_interlaced
                                      ? kAdam7YStart[p] + std::size_t(ri.scanline_idx) * kAdam7YStep[p]
                                      : std::size_t(ri.row_num);
            // Keeps every write the visitor makes inside the block.
            if (y >= m_height || x0 >= m_width) return BlockFault::Damaged;
            // The sample count rounds (width - x0) / dx up: width 10, x0 4, dx 8 gives (10 - 4 +
            // 7) / 8 = 1.
            visit(line.get(), (m_width - x0 + dx - 1) / dx, y * m_width + x0, dx);
        } while (err == 0);
        // Any error other than the end of the image is returned as its fault.
        if (err != SPNG_EOI) return faultOf(err);
        // The rest, up to the end chunk: a cut file or a damaged chunk after the rows is refused too.
        return faultOf(spng_decode_chunks(m_ctx));
    }

private:
    spng_ctx* m_ctx;
    std::size_t m_width, m_height;
    bool m_interlaced;
};

// Interlaced rows come in pass order: the colours of a block's own palette renumbered in the order
// they first appear top to bottom, as for any other image.
void renumberByFirstUse(PixelBlock& block) {
    // Old index to new one; -1 marks an index not yet met.
    int remap[kBlockPaletteEntries];
    std::fill(std::begin(remap), std::end(remap), -1);
    int next = 0;
    for (std::uint8_t v : block.indices)
        if (remap[v] < 0) remap[v] = next++;
    for (int& r : remap)
        if (r < 0) r = next++;  // entries no pixel uses keep after the others
    BlockPalette palette{};
    for (int i = 0; i < kBlockPaletteEntries; ++i)
        std::memcpy(palette.data() + 4 * remap[i], block.palette.data() + 4 * i, 4);
    block.palette = palette;
    if (block.transparent >= 0) block.transparent = remap[block.transparent];
    for (std::uint8_t& v : block.indices) v = static_cast<std::uint8_t>(remap[v]);
}

}  // namespace

bool encodeBlockPng(const PixelBlock& block, std::vector<std::uint8_t>& out) {
    // Cleared first so every false return leaves `out` empty.
    out.clear();
    if (block.empty() || checkBlockSize(block.width, block.height, ZImage::kMaxBytes) != BlockFault::None)
        return false;
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return false;
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(block.width);
    ihdr.height = std::uint32_t(block.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = kBlockPaletteEntries;
    for (int i = 0; i < kBlockPaletteEntries; ++i) {
        const std::uint8_t* e = block.palette.data() + 4 * i;
        // The block's entry bytes are read as blue, green, red, so bytes 2, 1, 0 give PNG's red,
        // green, blue.
        plte.entries[i] = {e[2], e[1], e[0], 255};
    }
    spng_trns trns{};
    // A transparent index outside the palette writes no tRNS at all.
    if (block.transparent >= 0 && block.transparent < kBlockPaletteEntries) {
        std::fill(std::begin(trns.type3_alpha), std::end(trns.type3_alpha), std::uint8_t{255});
        trns.type3_alpha[block.transparent] = 0;
        // With transparent index 3: four alpha values 255, 255, 255, 0.
        trns.n_type3_entries = std::uint32_t(block.transparent) + 1;  // later entries are opaque unsaid
    }
    // Indices gain nothing from the prediction filters, which only cost time.
    if (spng_set_png_stream(ctx.get(), appendBytes, &out) != 0 ||
        spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, kLevel) != 0 ||
        spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE) != 0 ||
        spng_set_ihdr(ctx.get(), &ihdr) != 0 || spng_set_plte(ctx.get(), &plte) != 0 ||
        (trns.n_type3_entries > 0 && spng_set_trns(ctx.get(), &trns) != 0) ||
        spng_encode_image(ctx.get(), block.indices.data(), block.indices.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) != 0) {
        // The stream may already hold part of a PNG; it is dropped so failure leaves `out` empty.
        out.clear();
        return false;
    }
    return true;
}

ForeignBlock decodeBlockPng(const std::uint8_t* data, std::size_t size, const BlockPalette& target,
                            std::int32_t targetTransparent) {
    ForeignBlock out;
    // A refused result never carries a partly filled block or counts from before the fault.
    auto refuse = [&](BlockFault f) {
        out.block = {};
        out.fault = f;
        out.colours = out.mapped = 0;
        return out;
    };
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature is checked before any context is made, so non-PNG bytes get NotPng without
    // spng.
    if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return refuse(BlockFault::NotPng);
    Ctx ctx(spng_ctx_new(0));
    if (!ctx) return refuse(BlockFault::NoMemory);
    // No chunk is longer than the bytes that hold it: a claimed length past the end is refused before
    // anything is allocated for it.
    const std::size_t chunkLimit = std::min<std::size_t>(size, 0x7FFFFFFFu);
    // Sides over kMaxSide are refused by spng itself, and a CRC mismatch in critical or ancillary
    // chunks is an error, not skipped.
    if (spng_set_png_buffer(ctx.get(), data, size) != 0 ||
        spng_set_image_limits(ctx.get(), PixelBlock::kMaxSide, PixelBlock::kMaxSide) != 0 ||
        spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0 ||
        spng_set_chunk_limits(ctx.get(), chunkLimit, kChunkCacheLimit) != 0)
        return refuse(BlockFault::Damaged);
    spng_ihdr ihdr{};
    if (const int err = spng_get_ihdr(ctx.get(), &ihdr)) return refuse(faultOf(err));
    // The pixel total is checked before allocateBlock makes room for it.
    if (const BlockFault f = checkBlockSize(ihdr.width, ihdr.height, PixelBlock::kMaxForeignPixels);
        f != BlockFault::None)
        return refuse(f);
    const std::size_t w = ihdr.width, h = ihdr.height;
    // Channels per colour type: 0 grey 1, 2 RGB 3, 3 indexed 1, 4 grey and alpha 2, 6 RGBA 4; 1
    // and 5 are no PNG type and get 0, and % 7 keeps any header value in range.
    static constexpr unsigned kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const unsigned channels = kChannels[ihdr.color_type % 7];
    // Width 100 at 4-bit indexed: (100 * 1 * 4 + 7) / 8 = 50 bytes; the +1 below is each row's
    // filter byte.
    const std::uint64_t rowBytes = (std::uint64_t(w) * channels * ihdr.bit_depth + 7) / 8;
    // Deflate makes at most 1032 bytes of 1: bytes too few for their rows are refused before room is
    // made for them (a 1 KB file claiming 16384 x 4096 pixels).
    if (std::uint64_t(h) * (rowBytes + 1) > std::uint64_t(size) * 1032 + 65536)
        return refuse(BlockFault::Damaged);
    const bool interlaced = ihdr.interlace_method != 0;
    RowReader reader(ctx.get(), w, h, interlaced);

    const bool indexed = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
    // Grey deeper than 8 bits has more levels than indices and takes the RGBA path.
    const bool grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && ihdr.bit_depth <= 8;
    if (indexed || grey) {
        if (const BlockFault f =
                allocateBlock(out.block, std::int64_t(w), std::int64_t(h), PixelBlock::kMaxForeignPixels);
            f != BlockFault::None)
            return refuse(f);
        spng_trns trns{};
        // Zero only when the image has a tRNS chunk.
        const bool hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
        std::uint8_t remap[kBlockPaletteEntries];
        // Identity, changed below only for fully transparent palette entries.
        for (int i = 0; i < kBlockPaletteEntries; ++i) remap[i] = static_cast<std::uint8_t>(i);
        if (indexed) {
            spng_plte plte{};
            if (spng_get_plte(ctx.get(), &plte) != 0) return refuse(BlockFault::Damaged);
            for (std::uint32_t i = 0; i < plte.n_entries && i < 256; ++i)
                setEntryRgb(out.block.palette, int(i),
                            std::uint32_t{plte.entries[i].red} << 16 |
                                std::uint32_t{plte.entries[i].green} << 8 | plte.entries[i].blue);
            // With alpha 0 at entries 2 and 5 and no transparent index yet, entry 2 becomes the
            // transparent index and pixels of 5 are written as 2; partly transparent entries stay
            // as they are.
            for (std::uint32_t i = 0; hasTrns && i < trns.n_type3_entries && i < 256; ++i) {
                if (trns.type3_alpha[i] != 0) continue;
                if (out.block.transparent < 0) out.block.transparent = std::int32_t(i);
                remap[i] = static_cast<std::uint8_t>(out.block.transparent);
            }
        } else {
            const unsigned levels = 1u << ihdr.bit_depth;
            for (unsigned v = 0; v < levels; ++v) {
                // Levels spread over 0..255: depth 2 gives 0, 85, 170, 255, depth 1 gives 0 and
                // 255.
                const std::uint32_t g = v * 255 / (levels - 1);
                setEntryRgb(out.block.palette, int(v), g << 16 | g << 8 | g);
            }
            // A tRNS level outside the depth's range is ignored.
            if (hasTrns && trns.gray < levels) out.block.transparent = std::int32_t(trns.gray);
        }
        const unsigned depth = ihdr.bit_depth;
        std::uint8_t* bits = out.block.indices.data();
        const BlockFault f =
            reader.read(SPNG_FMT_PNG, std::size_t(rowBytes),
                        [&](const std::uint8_t* line, std::size_t n, std::size_t at, std::size_t dx) {
                            for (std::size_t i = 0; i < n; ++i, at += dx)
                                bits[at] = remap[sample(line, i, depth)];
                        });
        if (f != BlockFault::None) return refuse(f);
        // Counts how many different indices the pixels use.
        std::int64_t seen[kBlockPaletteEntries] = {};
        for (std::uint8_t v : out.block.indices) seen[v] = 1;
        for (std::int64_t s : seen) out.colours += s;
        return out;
    }

    // Truecolour, grey with alpha, 16-bit grey: 8-bit RGBA, mapped as it comes.
    if (const BlockFault f =
            allocateBlock(out.block, std::int64_t(w), std::int64_t(h), PixelBlock::kMaxForeignPixels);
        f != BlockFault::None)
        return refuse(f);
    TruecolourMapper mapper(target, targetTransparent, out.block.indices.data(), out.block.indices.size());
    // One row of packed ARGB, reused for every scanline.
    std::unique_ptr<std::uint32_t[]> argb(new (std::nothrow) std::uint32_t[w]);
    if (!mapper.ready() || !argb) return refuse(BlockFault::NoMemory);
    const BlockFault f = reader.read(
        SPNG_FMT_RGBA8, w * 4, [&](const std::uint8_t* line, std::size_t n, std::size_t at, std::size_t dx) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t* p = line + 4 * i;
                // RGBA bytes repacked as 0xAARRGGBB for the mapper.
                argb[i] =
                    std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            }
            mapper.map(argb.get(), n, at, dx);
        });
    if (f != BlockFault::None) return refuse(f);
    // The mapper can run out of room while mapping, so it is checked again after the rows.
    if (!mapper.ready()) return refuse(BlockFault::NoMemory);
    out.block.palette = mapper.palette();
    // Renumbered only for interlaced images whose colours all mapped exactly.
    if (interlaced && mapper.exact()) renumberByFirstUse(out.block);
    out.block.transparent = mapper.transparent();
    out.colours = mapper.colours();
    // `mapped` takes the mapper's notExact count.
    out.mapped = mapper.notExact();
    return out;
}

}  // namespace document
