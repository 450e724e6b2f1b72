// SPDX-License-Identifier: GPL-3.0-or-later
// gifport's LZW encoder: the image data it writes is, byte for byte, what giflib's own encoder
// writes for the same indices, over blocks that fill the code table many times, blocks of long runs,
// the smallest blocks and rows taken out of a wider sheet.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "plugins/gifport/gifformat.h"

namespace {

int toVector(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// giflib's image data for the block: a whole file is written and the part after the image
// descriptor, up to the trailer, is cut out of it.
std::vector<std::uint8_t> giflibData(const std::vector<std::uint8_t>& sheet, int stride, int x, int y, int w,
                                     int h) {
    std::vector<std::uint8_t> file;
    int err = 0;
    GifFileType* gif = EGifOpen(&file, toVector, &err);
    GifColorType colours[256] = {};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    GifFreeMapObject(map);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(w));
    for (int r = 0; r < h; ++r) {
        std::memcpy(row.data(), sheet.data() + std::size_t(y + r) * std::size_t(stride) + std::size_t(x),
                    std::size_t(w));
        EGifPutLine(gif, row.data(), w);
    }
    EGifCloseFile(gif, &err);
    const std::size_t start = 6 + 7 + 768 + 10;
    return {file.begin() + std::ptrdiff_t(start), file.end() - 1};
}

TEST(GifLzw, TheSameCodesAsGiflib) {
    std::mt19937 random(5);
    struct Case {
        const char* name;
        int sheetW, sheetH, x, y, w, h;
        int colours;  // indices drawn from 0 .. colours-1; 0: runs
    } cases[] = {
        {"random 256 colours, many clears", 300, 300, 0, 0, 300, 300, 256},
        {"random 4 colours", 257, 129, 0, 0, 257, 129, 4},
        {"long runs", 640, 480, 0, 0, 640, 480, 0},
        {"one pixel", 1, 1, 0, 0, 1, 1, 256},
        {"one row", 5000, 1, 0, 0, 5000, 1, 16},
        {"one column", 1, 700, 0, 0, 1, 700, 256},
        {"a block inside a wider sheet", 200, 100, 37, 11, 61, 53, 64},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> sheet(std::size_t(c.sheetW) * std::size_t(c.sheetH));
        for (std::size_t i = 0; i < sheet.size(); ++i)
            sheet[i] = c.colours ? std::uint8_t(random() % unsigned(c.colours)) : std::uint8_t((i / 97) % 7);
        std::vector<std::uint8_t> ours;
        gifport::lzwEncode(sheet.data() + std::size_t(c.y) * std::size_t(c.sheetW) + std::size_t(c.x),
                           std::size_t(c.sheetW), c.w, c.h, ours);
        EXPECT_EQ(ours, giflibData(sheet, c.sheetW, c.x, c.y, c.w, c.h)) << c.name;
    }
}

// A sink that takes the bytes on the way gets them all, in order, whatever the size.
TEST(GifLzw, BytesHandedOnToASinkAreTheSame) {
    std::mt19937 random(9);
    std::vector<std::uint8_t> sheet(std::size_t(2000) * 1500);
    for (auto& v : sheet) v = std::uint8_t(random());
    std::vector<std::uint8_t> whole;
    gifport::lzwEncode(sheet.data(), 2000, 2000, 1500, whole);
    std::vector<std::uint8_t> received, pending;
    gifport::ByteSink sink{[](void* user, const void* data, std::size_t n) {
                               auto* r = static_cast<std::vector<std::uint8_t>*>(user);
                               r->insert(r->end(), static_cast<const std::uint8_t*>(data),
                                         static_cast<const std::uint8_t*>(data) + n);
                               return true;
                           },
                           &received};
    gifport::lzwEncode(sheet.data(), 2000, 2000, 1500, pending, &sink);
    EXPECT_LT(pending.size(), whole.size());  // some went on the way
    sink.drain(pending);
    EXPECT_EQ(received, whole);
}

}  // namespace
