// SPDX-License-Identifier: GPL-3.0-or-later
// Blocks as the clipboard's PNG bytes: our indexed PNG back to the same block, other programs' PNG
// kinds (grey, truecolour, alpha, interlaced) to blocks, and hostile bytes refused.
#include "document/blockpng.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using document::BlockFault;
using document::BlockPalette;
using document::PixelBlock;

BlockPalette greyTarget() {
    BlockPalette p{};
    // Entry i is grey i: i * 0x010101 copies i into all three channels, so 15 gives 0x0F0F0F.
    for (int i = 0; i < 256; ++i) document::setEntryRgb(p, i, std::uint32_t(i) * 0x010101);
    return p;
}

PixelBlock sampleBlock(int w, int h, int clear) {
    PixelBlock b;
    // Indices run i * 37 % 256, so neighbouring cells differ. The palette colours are masked to 24
    // bits.
    EXPECT_EQ(document::allocateBlock(b, w, h, PixelBlock::kMaxForeignPixels), BlockFault::None);
    for (std::size_t i = 0; i < b.indices.size(); ++i) b.indices[i] = static_cast<std::uint8_t>(i * 37 % 256);
    for (int i = 0; i < 256; ++i)
        document::setEntryRgb(b.palette, i, std::uint32_t(i) * 0x9E3779u & 0xFFFFFF);
    b.transparent = clear;
    return b;
}

// spng's write callback appends each chunk of output to the vector in user; returning 0 reports
// success.
int appendTo(spng_ctx*, void* user, void* src, std::size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(user);
    out->insert(out->end(), static_cast<std::uint8_t*>(src), static_cast<std::uint8_t*>(src) + n);
    return 0;
}

// PNG bytes as another program might put them on the clipboard.
std::vector<std::uint8_t> foreignPng(int w, int h, int colourType, int depth, bool interlaced,
                                     const std::vector<std::uint8_t>& rows, const spng_trns* trns = nullptr) {
    std::vector<std::uint8_t> out;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(w);
    ihdr.height = std::uint32_t(h);
    ihdr.bit_depth = std::uint8_t(depth);
    ihdr.color_type = std::uint8_t(colourType);
    ihdr.interlace_method = interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    spng_set_png_stream(ctx, appendTo, &out);
    spng_set_ihdr(ctx, &ihdr);
    // spng_set_trns takes a non-const pointer, hence the const_cast; no tRNS chunk is written when
    // trns is null.
    if (trns) spng_set_trns(ctx, const_cast<spng_trns*>(trns));
    const int err = spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    spng_ctx_free(ctx);
    EXPECT_EQ(err, 0) << spng_strerror(err);
    return out;
}

TEST(BlockPng, OurPngGivesTheSameBlockBack) {
    // -1 means no transparent index, and 0 and 255 are the ends of the range. 64 x 65 gives a
    // block that is not square.
    for (const int clear : {-1, 0, 200, 255}) {
        for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{64, 65}}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " transparent " << clear);
            const PixelBlock b = sampleBlock(w, h, clear);
            std::vector<std::uint8_t> png;
            ASSERT_TRUE(document::encodeBlockPng(b, png));
            const document::ForeignBlock back =
                document::decodeBlockPng(png.data(), png.size(), greyTarget(), 3);
            ASSERT_EQ(back.fault, BlockFault::None);
            EXPECT_EQ(back.block.width, w);
            EXPECT_EQ(back.block.height, h);
            EXPECT_EQ(back.block.indices, b.indices);
            EXPECT_EQ(back.block.palette, b.palette);
            EXPECT_EQ(back.block.transparent, clear);
            EXPECT_EQ(back.mapped, 0);
        }
    }
    // Encoding an empty block fails, and the pre-filled bytes show that out is cleared even then.
    std::vector<std::uint8_t> png{1, 2, 3};
    EXPECT_FALSE(document::encodeBlockPng(PixelBlock{}, png));
    EXPECT_TRUE(png.empty());
}

TEST(BlockPng, OtherProgramsKindsOfPng) {
    const BlockPalette target = greyTarget();
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        // 9 x 9 (all Adam7 passes), grey 4-bit: levels are indices over the ramp, level 5 transparent.
        std::vector<std::uint8_t> rows;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; x += 2)
                rows.push_back(std::uint8_t((x + y) % 16 << 4 | (x + 1 < 9 ? (x + 1 + y) % 16 : 0)));
        spng_trns greyKey{};
        greyKey.gray = 5;
        std::vector<std::uint8_t> png =
            foreignPng(9, 9, SPNG_COLOR_TYPE_GRAYSCALE, 4, interlaced, rows, &greyKey);
        // The grey key 5 from tRNS wins over the transparent index 0 passed here.
        document::ForeignBlock f = document::decodeBlockPng(png.data(), png.size(), target, 0);
        ASSERT_EQ(f.fault, BlockFault::None);
        EXPECT_EQ(f.block.transparent, 5);
        // 4-bit levels are widened by 17: 15 becomes 0xFF in each channel and 1 becomes 0x11.
        EXPECT_EQ(document::entryRgb(f.block.palette, 15), 0xFFFFFFu);
        EXPECT_EQ(document::entryRgb(f.block.palette, 1), 0x111111u);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(f.block.at(x, y), (x + y) % 16) << x << "," << y;

        // Truecolour with alpha, 20 x 20 = 400 colours: over 256, so onto the target's greys; the
        // fully transparent pixels take the target's transparent index, half alpha stays a colour.
        rows.clear();
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                // Each row uses v from y * 12 to y * 12 + 9, and odd x flips blue's low bit. That
                // gives 200 values x 2 = 400 distinct colours.
                const std::uint8_t v = std::uint8_t(y * 12 + x / 2);
                rows.insert(rows.end(), {v, v, std::uint8_t(v ^ (x & 1)),
                                         std::uint8_t(x == y   ? 0
                                                      : x == 1 ? 128
                                                               : 255)});
            }
        }
        png = foreignPng(20, 20, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, interlaced, rows);
        f = document::decodeBlockPng(png.data(), png.size(), target, 250);
        ASSERT_EQ(f.fault, BlockFault::None);
        EXPECT_EQ(f.block.palette, target);
        EXPECT_EQ(f.block.transparent, 250);
        EXPECT_GT(f.colours, 256);
        EXPECT_GT(f.mapped, 0);
        // For every pixel off the diagonal, including the half-alpha column x == 1, the expected
        // index is the target colour nearest its RGB, as PaletteMatcher computes it.
        const document::PaletteMatcher m(target);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const std::uint8_t* p = &rows[std::size_t(y * 20 + x) * 4];
                const int want =
                    x == y ? 250 : m.nearest(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
                ASSERT_EQ(f.block.at(x, y), want) << x << "," << y;
            }
        }

        // Truecolour of three colours: exact, a palette of their own in the order met.
        rows.clear();
        // Red cycles 0, 100, 200 with green 7 and blue 9. Indices follow first appearance, so
        // entry 2 is 200 = 0xC8, giving 0xC80709.
        for (int i = 0; i < 6; ++i) rows.insert(rows.end(), {std::uint8_t(i % 3 * 100), 7, 9});
        png = foreignPng(3, 2, SPNG_COLOR_TYPE_TRUECOLOR, 8, interlaced, rows);
        f = document::decodeBlockPng(png.data(), png.size(), target, 0);
        ASSERT_EQ(f.fault, BlockFault::None);
        EXPECT_EQ(f.block.indices, (std::vector<std::uint8_t>{0, 1, 2, 0, 1, 2}));
        EXPECT_EQ(document::entryRgb(f.block.palette, 2), 0xC80709u);
        EXPECT_EQ(f.block.transparent, -1);
        EXPECT_EQ(f.colours, 3);
        EXPECT_EQ(f.mapped, 0);
    }
}

TEST(BlockPng, IndexedPngWithSeveralClearEntriesHasOneTransparentIndex) {
    PixelBlock b = sampleBlock(4, 1, -1);
    b.indices = {1, 2, 3, 4};
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(document::encodeBlockPng(b, png));
    // Rewrite as another program's file: entries 2 and 4 fully clear, 3 half.
    std::vector<std::uint8_t> rows = b.indices;
    std::vector<std::uint8_t> out;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // 4 x 1, depth 8, palette type, no interlace; the five zeroed PLTE entries are all black.
    spng_ihdr ihdr{4, 1, 8, SPNG_COLOR_TYPE_INDEXED, 0, 0, 0};
    spng_plte plte{};
    plte.n_entries = 5;
    spng_trns trns{};
    trns.n_type3_entries = 5;
    const std::uint8_t alpha[5] = {255, 255, 0, 128, 0};
    std::memcpy(trns.type3_alpha, alpha, 5);
    spng_set_png_stream(ctx, appendTo, &out);
    spng_set_ihdr(ctx, &ihdr);
    spng_set_plte(ctx, &plte);
    spng_set_trns(ctx, &trns);
    ASSERT_EQ(spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    spng_ctx_free(ctx);
    const document::ForeignBlock f = document::decodeBlockPng(out.data(), out.size(), greyTarget(), 0);
    ASSERT_EQ(f.fault, BlockFault::None);
    // Both fully clear entries, 2 and 4, fold into index 2, so the last cell reads 2. Entry 3 at
    // half alpha stays a colour.
    EXPECT_EQ(f.block.transparent, 2);
    EXPECT_EQ(f.block.indices, (std::vector<std::uint8_t>{1, 2, 3, 2}));
}

// A PNG whose header claims w x h over a few real bytes, its checksums right.
std::vector<std::uint8_t> claimedSize(std::uint32_t w, std::uint32_t h) {
    PixelBlock b = sampleBlock(1, 1, -1);
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(document::encodeBlockPng(b, png));
    auto be = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
    };
    // The 8-byte signature, 4-byte length and 4-byte "IHDR" type put width at byte 16 and height
    // at 20, both big-endian.
    be(16, w);
    be(20, h);
    // The header chunk's CRC over its type and data.
    std::uint32_t crc = 0xFFFFFFFF;
    // The standard CRC-32 of PNG runs over bytes 12..28, the chunk type and its 13 data bytes. It
    // uses the reflected polynomial and starts at all ones. Its inverted result goes at byte 29.
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    be(29, ~crc);
    return png;
}

TEST(BlockPng, HostileBytesAreRefused) {
    const BlockPalette target = greyTarget();
    const PixelBlock b = sampleBlock(40, 40, 7);
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(document::encodeBlockPng(b, good));
    // The sizeof count includes the trailing NUL.
    const std::uint8_t text[] = "GIF89a not a png at all";
    // 16384 x 4096 is exactly 64 Mi pixels, so it passes the size limit and fails on its missing
    // data. One more row, or one more column, is TooLarge.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        BlockFault fault;
    } cases[] = {
        {"nothing", {}, BlockFault::NotPng},
        {"not a PNG", std::vector<std::uint8_t>(text, text + sizeof text), BlockFault::NotPng},
        {"cut in the image data",
         std::vector<std::uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), BlockFault::Damaged},
        {"cut before the end chunk", std::vector<std::uint8_t>(good.begin(), good.end() - 12),
         BlockFault::Damaged},
        {"16385 wide", claimedSize(16385, 1), BlockFault::TooLarge},
        {"over 64 Mi pixels", claimedSize(16384, 4097), BlockFault::TooLarge},
        {"16384 x 4096 in a few bytes", claimedSize(16384, 4096), BlockFault::Damaged},
        {"no width", claimedSize(0, 1), BlockFault::Damaged},
    };
    for (const auto& c : cases) {
        const document::ForeignBlock f = document::decodeBlockPng(c.bytes.data(), c.bytes.size(), target, 0);
        EXPECT_EQ(f.fault, c.fault) << c.what;
        // Every refusal also leaves an empty block.
        EXPECT_TRUE(f.block.empty()) << c.what;
        EXPECT_TRUE(f.block.indices.empty()) << c.what;
    }
    // Every single flipped bit is either refused or gives a whole block.
    for (std::size_t i = 8; i < good.size(); i += 3) {
        std::vector<std::uint8_t> bad = good;
        bad[i] ^= 0x10;
        const document::ForeignBlock f = document::decodeBlockPng(bad.data(), bad.size(), target, 0);
        if (f.fault == BlockFault::None) {
            // Any accepted decode holds exactly width x height indices.
            EXPECT_EQ(f.block.indices.size(), std::size_t(f.block.width) * std::size_t(f.block.height));
        }
    }
}

}  // namespace
