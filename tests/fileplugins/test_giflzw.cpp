// SPDX-License-Identifier: GPL-3.0-or-later
// gifport's LZW encoder: the image data it writes is, byte for byte, what giflib's own encoder
// writes for the same indices, over blocks that fill the code table many times, blocks of long runs,
// the smallest blocks and rows taken out of a wider sheet.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>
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

namespace {

// Codes packed as a GIF stream packs them.
struct CodePacker {
    std::vector<std::uint8_t> bytes;
    std::uint64_t acc = 0;
    int bits = 0;
    void put(std::uint32_t code, int width) {
        acc |= std::uint64_t{code} << bits;
        bits += width;
        while (bits >= 8) {
            bytes.push_back(std::uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    void finish() {
        if (bits > 0) bytes.push_back(std::uint8_t(acc));
        bits = 0;
    }
};

// A random stream any reader must take: every code a literal, a code of the table or the one being
// made, clear codes now and then, and tables left full (no clear) for a while.
std::vector<std::uint8_t> randomStream(std::mt19937& random, int minCodeSize, std::size_t pixels, bool clears,
                                       bool endCode) {
    const std::uint32_t clear = 1u << minCodeSize, end = clear + 1;
    std::vector<std::uint32_t> length(4096, 1);
    CodePacker p;
    std::uint32_t next = clear + 2;
    int width = minCodeSize + 1;
    bool havePrevious = false;
    std::uint32_t previous = 0;
    std::size_t made = 0;
    p.put(clear, width);
    while (made < pixels) {
        if (clears && random() % 3000 == 0) {
            p.put(clear, width);
            next = clear + 2;
            width = minCodeSize + 1;
            havePrevious = false;
            continue;
        }
        std::uint32_t code;
        if (!havePrevious) {
            code = random() % clear;
        } else {
            const std::uint32_t top = next < 4096 ? next : 4095;  // `next` itself: the string being made
            code = random() % (top + 1);
            if (code == clear || code == end) code = random() % clear;
        }
        p.put(code, width);
        if (havePrevious && next < 4096) {
            length[next] = length[previous] + 1;
            ++next;
            if (next == (1u << width) && width < 12) ++width;
        }
        made += length[code];
        previous = code;
        havePrevious = true;
    }
    if (endCode) p.put(end, width);
    p.finish();
    return p.bytes;
}

struct ReadBytes {
    const std::vector<std::uint8_t>* file;
    std::size_t pos = 0;
};

int fromVector(GifFileType* gif, GifByteType* out, int n) {
    auto* r = static_cast<ReadBytes*>(gif->UserData);
    const std::size_t k = std::min(std::size_t(n), r->file->size() - r->pos);
    std::memcpy(out, r->file->data() + r->pos, k);
    r->pos += k;
    return int(k);
}

// giflib's reading of the codes as a w x h frame; false when it refuses them.
bool giflibDecode(const std::vector<std::uint8_t>& codes, int minCodeSize, int w, int h,
                  std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> file = {'G',
                                      'I',
                                      'F',
                                      '8',
                                      '9',
                                      'a',
                                      std::uint8_t(w),
                                      std::uint8_t(w >> 8),
                                      std::uint8_t(h),
                                      std::uint8_t(h >> 8),
                                      0xF7,
                                      0,
                                      0};
    file.resize(file.size() + 768, 0);
    const std::uint8_t desc[] = {0x2C,
                                 0,
                                 0,
                                 0,
                                 0,
                                 std::uint8_t(w),
                                 std::uint8_t(w >> 8),
                                 std::uint8_t(h),
                                 std::uint8_t(h >> 8),
                                 0,
                                 std::uint8_t(minCodeSize)};
    file.insert(file.end(), desc, desc + sizeof desc);
    for (std::size_t i = 0; i < codes.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - i);
        file.push_back(std::uint8_t(n));
        file.insert(file.end(), codes.begin() + std::ptrdiff_t(i), codes.begin() + std::ptrdiff_t(i + n));
    }
    file.push_back(0);
    file.push_back(0x3B);
    ReadBytes in{&file};
    int err = 0;
    GifFileType* gif = DGifOpen(&in, fromVector, &err);
    if (!gif) return false;
    bool ok = false;
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_OK && type == IMAGE_DESC_RECORD_TYPE &&
        DGifGetImageDesc(gif) == GIF_OK) {
        pixels.assign(std::size_t(w) * std::size_t(h), 0);
        ok = true;
        for (int y = 0; ok && y < h; ++y)
            ok = DGifGetLine(gif, pixels.data() + std::size_t(y) * std::size_t(w), w) == GIF_OK;
    }
    DGifCloseFile(gif, &err);
    return ok;
}

TEST(GifLzw, DecodesWhatWasEncoded) {
    std::mt19937 random(3);
    for (const auto& [w, h, colours] :
         {std::tuple{300, 200, 256}, std::tuple{1, 1, 1}, std::tuple{4000, 3, 7}}) {
        std::vector<std::uint8_t> image(std::size_t(w) * std::size_t(h));
        for (auto& v : image) v = std::uint8_t(random() % unsigned(colours));
        std::vector<std::uint8_t> data;
        gifport::lzwEncode(image.data(), std::size_t(w), w, h, data);
        // The codes without the code size byte and the sub-blocks' lengths.
        std::vector<std::uint8_t> codes;
        for (std::size_t i = 1; data[i] != 0; i += data[i] + 1u)
            codes.insert(codes.end(), data.begin() + std::ptrdiff_t(i + 1),
                         data.begin() + std::ptrdiff_t(i + 1 + data[i]));
        std::vector<std::uint8_t> back(image.size(), 0xEE);
        ASSERT_TRUE(gifport::lzwDecode(codes.data(), codes.size(), 8, back.data(), back.size()));
        EXPECT_EQ(back, image) << w << "x" << h;
    }
}

// Streams of every code size, with and without clear and end codes, read as giflib reads them; a
// frame smaller than the stream leaves the rest unread.
TEST(GifLzw, ReadsAsGiflibReads) {
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        const int minCodeSize = 2 + round % 7;
        const int w = 1 + int(random() % 300), h = 1 + int(random() % 200);
        const std::size_t pixels = std::size_t(w) * std::size_t(h);
        const std::vector<std::uint8_t> codes =
            randomStream(random, minCodeSize, pixels + random() % 50, round % 3 != 0, round % 2 == 0);
        std::vector<std::uint8_t> theirs, ours(pixels, 0xEE);
        ASSERT_TRUE(giflibDecode(codes, minCodeSize, w, h, theirs)) << round;
        ASSERT_TRUE(gifport::lzwDecode(codes.data(), codes.size(), minCodeSize, ours.data(), pixels))
            << round;
        EXPECT_EQ(ours, theirs) << round;
    }
}

TEST(GifLzw, RefusesBrokenCodes) {
    // 8-bit codes at width 9: clear, 'a', then a code past the table (260 while 258 is being made).
    CodePacker past;
    for (std::uint32_t c : {256u, 97u, 260u}) past.put(c, 9);
    past.finish();
    CodePacker early;  // the end code before the last pixel
    for (std::uint32_t c : {256u, 97u, 257u}) early.put(c, 9);
    early.finish();
    CodePacker first;  // the code being made with nothing before it
    for (std::uint32_t c : {256u, 258u}) first.put(c, 9);
    first.finish();
    std::vector<std::uint8_t> out(10);
    for (const CodePacker* p : {&past, &early, &first})
        EXPECT_FALSE(gifport::lzwDecode(p->bytes.data(), p->bytes.size(), 8, out.data(), out.size()));
    // Codes that run out, and code sizes out of range.
    EXPECT_FALSE(gifport::lzwDecode(past.bytes.data(), 2, 8, out.data(), out.size()));
    EXPECT_FALSE(gifport::lzwDecode(past.bytes.data(), past.bytes.size(), 0, out.data(), 1));
    EXPECT_FALSE(gifport::lzwDecode(past.bytes.data(), past.bytes.size(), 9, out.data(), 1));
    // One pixel asked: the code past the table is never read.
    EXPECT_TRUE(gifport::lzwDecode(past.bytes.data(), past.bytes.size(), 8, out.data(), 1));
    EXPECT_EQ(out[0], 97);
}

}  // namespace
