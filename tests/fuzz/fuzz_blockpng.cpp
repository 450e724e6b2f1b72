// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard's PNG decoder (document/blockpng) on any bytes: a refusal leaves an empty block; a
// block it gives is whole, and our own PNG of it decodes to the same block again.
#include <cstring>
#include <vector>

#include "document/blockpng.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const document::BlockPalette target = [] {
        document::BlockPalette p{};
        for (int i = 0; i < 256; ++i) document::setEntryRgb(p, i, std::uint32_t(i) * 0x010101);
        return p;
    }();
    const document::ForeignBlock f = document::decodeBlockPng(data, size, target, 7);
    if (f.fault != document::BlockFault::None) {
        FUZZ_CHECK(f.block.empty() && f.block.indices.empty());
        return 0;
    }
    const document::PixelBlock& b = f.block;
    FUZZ_CHECK(b.width >= 1 && b.height >= 1 && b.width <= document::PixelBlock::kMaxSide &&
               b.height <= document::PixelBlock::kMaxSide);
    FUZZ_CHECK(std::int64_t(b.width) * b.height <= document::PixelBlock::kMaxForeignPixels);
    FUZZ_CHECK(b.indices.size() == std::size_t(b.width) * std::size_t(b.height));
    FUZZ_CHECK(b.transparent >= -1 && b.transparent <= 255);
    FUZZ_CHECK(f.colours >= 1 && f.mapped >= 0 && f.mapped <= f.colours);
    if (f.mapped > 0) FUZZ_CHECK(b.palette == target);

    std::vector<std::uint8_t> png;
    FUZZ_CHECK(document::encodeBlockPng(b, png));
    const document::ForeignBlock again = document::decodeBlockPng(png.data(), png.size(), target, 7);
    FUZZ_CHECK(again.fault == document::BlockFault::None);
    FUZZ_CHECK(again.block.width == b.width && again.block.height == b.height);
    FUZZ_CHECK(again.block.indices == b.indices);
    FUZZ_CHECK(again.block.palette == b.palette);
    FUZZ_CHECK(again.block.transparent == b.transparent);
    return 0;
}
