// SPDX-License-Identifier: GPL-3.0-or-later
#include "gifsheet.h"

#include <gtest/gtest.h>

namespace fileplugins_test {

// Builds the sheet from makeImage, then sets each palette entry's fourth byte to 255 for the
// transparent entry and 0 for all others; with transparent -1 no entry matches, so every fourth
// byte is 0.
std::unique_ptr<ZImage> makeSheet(const SheetSpec& spec, int seed) {
    auto image = makeImage(spec.width, spec.height, seed);
    Bytes palette = paletteOf(*image);
    for (int i = 0; i < 256; ++i) palette[std::size_t(4 * i + 3)] = i == spec.transparent ? 255 : 0;
    image->SetPalette(0, 256, palette.data());
    // The transparent entry on every third diagonal, so that each frame has it where the one before
    // has a colour: a reader that lets an earlier frame show through it is caught.
    if (spec.transparent >= 0) {
        for (std::int32_t y = 0; y < spec.height; ++y)
            for (std::int32_t x = 0; x < spec.width; ++x)
                if ((x + y) % 3 == 0)
                    image->Bits[std::size_t(y) * std::size_t(spec.width) + std::size_t(x)] =
                        std::uint8_t(spec.transparent);
    }
    // The loop entry takes one slot after the frames: three frames with loop 0 give n = 4, and the
    // loop is written into table[3].
    const std::int32_t n = std::int32_t(spec.frames.size()) + (spec.loop >= 0 ? 1 : 0);
    // With neither frames nor a loop, the image goes back with no anime table and no value, as a
    // plain image.
    if (n == 0) return image;
    EXPECT_TRUE(image->AllocAnime(n));
    std::vector<AnimeFrame> table(std::size_t(n), AnimeFrame{});
    for (std::size_t k = 0; k < spec.frames.size(); ++k) zanime_write_frame(table[k].bytes, &spec.frames[k]);
    if (spec.loop >= 0) {
        const ZAnimeLoop loop{std::uint32_t(spec.loop)};
        zanime_write_loop(table.back().bytes, &loop);
    }
    image->SetAnime(0, n, table.data());
    // framesOf reads the table only when this value passes zanime_is_zubo, so the value must be
    // set for the frames to be read back.
    image->Anime.value = ZANIME_VALUE;
    return image;
}

std::vector<ZAnimeFrame> framesOf(const ZImage& image) {
    std::vector<ZAnimeFrame> out;
    for (std::int32_t k = 0; k < image.Anime.frames; ++k) {
        ZAnimeFrame f;
        // Entries that zanime_read_frame does not accept are skipped, so the result can hold fewer
        // than Anime.frames entries.
        if (zanime_is_zubo(image.Anime.value) && zanime_read_frame(image.Anime.table[k].bytes, &f))
            out.push_back(f);
    }
    return out;
}

// A 64-bit result holds every 32-bit count and also -1, which is returned when zanime_loop_count
// reports no loop.
std::int64_t loopOf(const ZImage& image) {
    std::uint32_t count = 0;
    return zanime_loop_count(image.Anime.value, image.Anime.frames, image.Anime.table, &count)
               ? std::int64_t(count)
               : -1;
}

// There is no bounds check; the rectangle must lie inside the image, because each row pointer is
// taken straight from Bits.
Bytes cut(const ZImage& image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    Bytes out;
    for (std::int32_t r = y; r < y + h; ++r) {
        const std::uint8_t* row = image.Bits + std::size_t(r) * std::size_t(image.Width) + std::size_t(x);
        out.insert(out.end(), row, row + w);
    }
    return out;
}

}  // namespace fileplugins_test
