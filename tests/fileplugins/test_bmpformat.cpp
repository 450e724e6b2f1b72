// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in's pure format code: the RLE8 decoder stays inside the image and always ends, and no
// header bytes whatever make the reader write outside the buffer it sized.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "bmpformat.h"
#include "support.h"

using namespace fileplugins_test;

namespace {

// Filler written past the image: any other value there after decoding means the decoder wrote
// outside the buffer it was given.
constexpr std::uint8_t kGuard = 0xCD;

// Decodes `stream` into a width x height image followed by a guard; fails the test if the guard
// was touched.
Bytes decodeRle(int width, int height, const Bytes& stream, bool* whole = nullptr) {
    // The buffer is the image plus 64 guard bytes; the image part is zeroed, so pixels the stream
    // never reaches read as 0, which the expected pixel lists below rely on.
    const std::size_t size = std::size_t(width) * std::size_t(height);
    Bytes bits(size + 64, kGuard);
    std::fill_n(bits.begin(), size, 0);
    dibport::MemorySource src(stream.data(), stream.size());
    const bool complete = dibport::decodeRle8(src, width, height, bits.data());
    if (whole) *whole = complete;
    EXPECT_TRUE(std::all_of(bits.begin() + std::ptrdiff_t(size), bits.end(),
                            [](std::uint8_t v) { return v == kGuard; }));
    // Only the image part goes back to the caller, after the guard was checked.
    bits.resize(size);
    return bits;
}

}  // namespace

TEST(Rle8, CasesStayInsideTheImage) {
    struct Case {
        const char* name;
        int width, height;
        Bytes stream;
        Bytes pixels;  // top row first
        bool whole;    // the data did not end before the image did
    };
    const Case cases[] = {
        {"a run past the row end is cut", 3, 1, {5, 1, 0, 1}, {1, 1, 1}, true},
        {"a literal past the row end is cut", 2, 1, {0, 4, 1, 2, 3, 4}, {1, 2}, true},
        {"odd literal, padded", 4, 1, {0, 3, 1, 2, 3, 0, 1, 9}, {1, 2, 3, 9}, true},
        {"a delta past the right edge", 3, 2, {0, 2, 200, 0, 1, 5, 0, 0, 1, 6}, {6, 0, 0, 0, 0, 0}, false},
        {"a delta above the top ends it", 2, 2, {0, 2, 0, 5, 1, 9}, {0, 0, 0, 0}, true},
        {"rows beyond the top end it", 1, 2, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4}, {2, 1}, true},
        {"data ends inside a code", 2, 1, {1, 4, 0}, {4, 0}, false},
        {"a literal cut short", 4, 1, {0, 3, 5, 6}, {5, 6, 0, 0}, false},
        {"a delta cut short", 2, 1, {1, 4, 0, 2, 1}, {4, 0}, false},
        {"no end marker", 2, 1, {2, 3}, {3, 3}, true},
        {"end of image stops reading", 2, 1, {1, 4, 0, 1, 1, 5}, {4, 0}, true},
        {"rows missing at the top", 1, 3, {1, 4, 0, 0}, {0, 0, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected flag, so a match can only come from what the
        // decoder reported.
        bool whole = !c.whole;
        EXPECT_EQ(decodeRle(c.width, c.height, c.stream, &whole), c.pixels);
        EXPECT_EQ(whole, c.whole);
    }
}

// Passes when every call returns and the guard stays intact; the decoder must end on any input.
TEST(Rle8, RandomStreamsEnd) {
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        Bytes stream(4096);
        for (auto& b : stream)
            b = static_cast<std::uint8_t>(random() % (i % 2 ? 4 : 256));  // many control codes
        decodeRle(7, 5, stream);
    }
}

TEST(BmpFormat, MutatedFilesNeverWriteOutsideTheImage) {
    BmpSpec spec;
    spec.width = 6;
    spec.height = 4;
    const Bytes base = buildBmp(spec);
    BmpSpec rleSpec = spec;
    rleSpec.compression = 1;
    // Traced: a run of six 1s, end of row, a six-byte literal (even, so no pad), a delta right 1
    // up 1, a run of three 9s, end of image.
    rleSpec.pixelData = {6, 1, 0, 0, 0, 6, 1, 2, 3, 4, 5, 6, 0, 2, 1, 1, 3, 9, 0, 1};
    const Bytes rleBase = buildBmp(rleSpec);

    std::mt19937 random(11);
    int accepted = 0;
    for (int i = 0; i < 5000; ++i) {
        Bytes file = i % 2 ? rleBase : base;
        const int changes = 1 + int(random() % 4);
        // Only the first 64 bytes change: both headers (14 + 40) and the start of the colour
        // table.
        for (int k = 0; k < changes; ++k) file[random() % 64] = static_cast<std::uint8_t>(random());
        // One file in four is also cut to a random shorter length, possibly to nothing.
        if (random() % 4 == 0) file.resize(random() % file.size());
        dibport::BmpLayout layout;
        // The parser sees at most kHeadBytes of the file but is told its whole size; refused files
        // are skipped.
        if (dibport::parseHeaders(file.data(), std::min(file.size(), dibport::kHeadBytes), file.size(),
                                  layout) != dibport::HeaderFault::None) {
            continue;
        }
        ++accepted;
        // Whatever the parser accepts must have sides in 1..kMaxSide and at most 256 colours,
        // which bounds the buffers sized below.
        ASSERT_GE(layout.width, 1);
        ASSERT_LE(layout.width, dibport::kMaxSide);
        ASSERT_GE(layout.height, 1);
        ASSERT_LE(layout.height, dibport::kMaxSide);
        ASSERT_LE(layout.colours, 256u);
        const std::size_t size = std::size_t(layout.width) * std::size_t(layout.height);
        Bytes bits(size + 64, kGuard);
        // 1024 bytes hold 256 entries of 4 bytes each; the guard follows them.
        Bytes palette(1024 + 64, kGuard);
        // Anything the parser accepted must also decode without a fault.
        ASSERT_EQ(dibport::decodeBmp(file.data(), file.size(), layout, palette.data(), bits.data(), size),
                  dibport::HeaderFault::None);
        ASSERT_TRUE(std::all_of(bits.begin() + std::ptrdiff_t(size), bits.end(),
                                [](std::uint8_t v) { return v == kGuard; }));
        ASSERT_TRUE(
            std::all_of(palette.begin() + 1024, palette.end(), [](std::uint8_t v) { return v == kGuard; }));
    }
    EXPECT_GT(accepted, 100);  // the mutations also reach the decoders, not only the refusals
}
