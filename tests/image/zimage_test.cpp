// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/zimage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/scripted_dialogs.h"

namespace {

int g_window;  // any non-null address stands for the owner window
WindowHandle window() { return &g_window; }

// The assertion message for `text`, as a regular expression.
std::string assertion(const std::string& text) {
    std::string re;
    for (char c : text) {
        // Each regex metacharacter gets a backslash so the assertion text matches literally; for
        // example "idx+num-1 < Palsize" becomes "idx\+num-1 < Palsize".
        if (std::strchr("\\^$.|?*+()[]{}", c)) re += '\\';
        re += c;
    }
    // The line number is left open as [0-9]+ so the pattern does not depend on where the assertion
    // sits in the unit; EXPECT_DEATH matches this pattern against what the dying process writes to
    // stderr.
    return "Assertion failed: " + re + ", unit zimage, line [0-9]+";
}

// A 5 x 3 image with distinct pixels and a recognisable first colour entry.
void makeSample(ZImage& img) {
    // An ASSERT_* in a void helper returns only from this helper, not from the calling test.
    ASSERT_NE(img.Create(window(), 5, 3, 8), nullptr);
    // i * 17 + 3 gives 3, 20, 37 and so on up to 241 for i = 14, all below 256 and all different,
    // so a byte copied to the wrong place shows up.
    for (int i = 0; i < 15; ++i) img.Bits[i] = static_cast<std::uint8_t>(i * 17 + 3);
    // Entry 0 becomes 1,2,3,0, unlike the ramp's first entry (blue 127, green 0, red 255), so
    // equal palettes prove the palette was copied rather than rebuilt.
    const std::uint8_t entry[4] = {1, 2, 3, 0};
    img.SetPalette(0, 1, entry);
}

AnimeFrame frame(std::uint8_t seed) {
    AnimeFrame f;
    // The 20 bytes run seed, seed+1, ..., seed+19, wrapping past 255; frame(10).bytes[0] is 10, so
    // a frame's first byte identifies it.
    for (int i = 0; i < 20; ++i) f.bytes[i] = static_cast<std::uint8_t>(seed + i);
    return f;
}

std::vector<std::uint8_t> palette(const ZImage& img) {
    // The palette is read as Palsize four-byte entries: 1024 bytes for an 8-bit image, 64 for a
    // 4-bit one and none for a 1-bit one.
    std::vector<std::uint8_t> out(std::size_t(img.Palsize) * 4);
    img.GetPalette(0, img.Palsize, out.data());
    return out;
}

}  // namespace

// A default-constructed image owns no bitmap, pixels or frame table, but its header already holds
// the fixed fields: a 40-byte header size, one plane and no compression.
TEST(ZImage, ConstructsEmpty) {
    ZImage img;
    EXPECT_EQ(img.Dib, nullptr);
    EXPECT_EQ(img.BakDib, nullptr);
    EXPECT_EQ(img.Bits, nullptr);
    EXPECT_EQ(img.Anime.table, nullptr);
    EXPECT_EQ(img.Width, 0);
    EXPECT_EQ(img.Palsize, 0);
    EXPECT_EQ(img.Anime.frames, 0);
    EXPECT_EQ(img.Header.biSize, 40u);
    EXPECT_EQ(img.Header.biPlanes, 1);
    EXPECT_EQ(img.Header.biCompression, 0u);
}

TEST(ZImage, CreateFillsHeaderAndZeroPixels) {
    struct Case {
        int w, h, depth;
        std::uint32_t sizeImage;
        int palsize;
    };
    // biSizeImage is width * depth / 8 rounded down, times the height, with no row padding:
    // 10*8/8*3 = 30, 10*4/8*3 = 15, and 3*1/8 = 0, so a 1-bit image reports 0 bytes and a palette
    // size of 0.
    const Case cases[] = {
        {10, 3, 8, 30, 256},
        {10, 3, 4, 15, 16},
        {7, 3, 4, 9, 16},  // 7 * 4 / 8 = 3 before the multiplication by the height
        {3, 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "@" + std::to_string(c.depth));
        ZImage img;
        std::uint8_t* bits = img.Create(window(), c.w, c.h, c.depth);
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(bits, img.Bits);
        EXPECT_NE(img.Dib, nullptr);
        EXPECT_EQ(img.Wnd, window());
        EXPECT_EQ(img.Header.biWidth, c.w);
        // The height is expected negated, which in the bitmap-info header convention marks a
        // top-down image.
        EXPECT_EQ(img.Header.biHeight, -c.h);
        EXPECT_EQ(img.Header.biBitCount, c.depth);
        EXPECT_EQ(img.Header.biSizeImage, c.sizeImage);
        EXPECT_EQ(img.Palsize, c.palsize);
    }
    ZImage img;
    img.Create(window(), 10, 3, 8);
    // The pixel store starts zeroed: all 30 bytes of a 10 x 3 8-bit image are 0.
    EXPECT_EQ(std::vector<std::uint8_t>(img.Bits, img.Bits + 30), std::vector<std::uint8_t>(30, 0));
}

TEST(ZImage, InitialColourRamp) {
    ZImage img;
    img.Create(window(), 2, 2, 8);
    const auto pal = palette(img);
    struct Row {
        int i;
        std::uint8_t blue, green, red;
    };
    // The rows fit green = i, red = 255 - i and blue = (127 - i) mod 256, so blue wraps from 0 at
    // entry 127 to 255 at entry 128; the fourth byte is 0 in each row checked.
    const Row rows[] = {
        {0, 127, 0, 255}, {1, 126, 1, 254}, {127, 0, 127, 128}, {128, 255, 128, 127}, {255, 128, 255, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.i);
        EXPECT_EQ(pal[r.i * 4 + 0], r.blue);
        EXPECT_EQ(pal[r.i * 4 + 1], r.green);
        EXPECT_EQ(pal[r.i * 4 + 2], r.red);
        EXPECT_EQ(pal[r.i * 4 + 3], 0);
    }
    ZImage four;
    four.Create(window(), 2, 2, 4);
    const auto small = palette(four);
    ASSERT_EQ(small.size(), 64u);
    // A 4-bit image gets 16 entries (64 bytes) equal to the first 16 of the 8-bit ramp, so the
    // ramp does not depend on the palette size.
    EXPECT_TRUE(std::equal(small.begin(), small.end(), pal.begin()));
}

TEST(ZImage, CreateRefusesSizesThatCannotWork) {
    struct Case {
        int w, h, depth;
    };
    // Refused are non-positive sides, a side above 16384, the int extremes, depths 0, -8, 3 and
    // 33, and a 16-bit 16384 x 16384 image needing 16384 * 16384 * 2 = 536870912 bytes.
    const Case cases[] = {
        {0, 4, 8},
        {4, 0, 8},
        {-1, 4, 8},
        {4, -1, 8},
        {16385, 1, 8},
        {1, 16385, 8},
        {INT_MAX, INT_MAX, 8},
        {INT_MIN, 4, 8},
        {4, 4, 0},
        {4, 4, -8},
        {4, 4, 3},
        {4, 4, 33},
        {16384, 16384, 16},  // a store above the largest 8-bit image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "@" + std::to_string(c.depth));
        ZImage img;
        EXPECT_EQ(img.Create(window(), c.w, c.h, c.depth), nullptr);
        // A refused Create leaves the image as it was constructed: no bitmap, no pixels and zero
        // dimensions.
        EXPECT_EQ(img.Dib, nullptr);
        EXPECT_EQ(img.Bits, nullptr);
        EXPECT_EQ(img.Width, 0);
        EXPECT_EQ(img.Height, 0);
    }
    ZImage wide, tall;
    // 16384 is accepted on either side, one past it is refused in the cases above.
    EXPECT_NE(wide.Create(window(), 16384, 1, 8), nullptr);
    EXPECT_NE(tall.Create(window(), 1, 16384, 8), nullptr);
}

TEST(ZImage, ContextHoldsBitmapOnlyWhileOpen) {
    ZImage img;
    img.Create(window(), 3, 2, 8);
    DrawContext* dc = img.OpenDC();
    ASSERT_NE(dc, nullptr);
    // While open, the context has the image's bitmap selected, and BakDib is non-null only between
    // OpenDC and CloseDC.
    EXPECT_EQ(dc->selected, img.Dib);
    EXPECT_NE(img.BakDib, nullptr);
    // GetPalette works beside an open context and leaves BakDib alone.
    DibHandle bak = img.BakDib;
    std::uint8_t entry[4] = {};
    img.GetPalette(255, 1, entry);
    // Green equals the index in the initial ramp, so entry 255 read beside the open context has
    // green 255.
    EXPECT_EQ(entry[1], 255);
    EXPECT_EQ(img.BakDib, bak);
    img.CloseDC(dc);
    // CloseDC clears BakDib; that is what lets the next OpenDC meet its BakDib == NULL
    // precondition, checked in ContextPreconditions.
    EXPECT_EQ(img.BakDib, nullptr);
    // Opening again after closing is allowed.
    img.CloseDC(img.OpenDC());
}

TEST(ZImage, PaletteRangesAtTheEdges) {
    ZImage img;
    img.Create(window(), 2, 2, 8);
    std::vector<std::uint8_t> all(1024);
    // i * 7 truncated to a byte fills all 1024 bytes with a pattern unlike the ramp, so a full
    // 256-entry write and read-back shows any wrong offset.
    for (int i = 0; i < 1024; ++i) all[i] = static_cast<std::uint8_t>(i * 7);
    img.SetPalette(0, 256, all.data());
    EXPECT_EQ(palette(img), all);
    const std::uint8_t last[4] = {9, 8, 7, 0};
    img.SetPalette(255, 1, last);
    std::uint8_t back[4] = {};
    img.GetPalette(255, 1, back);
    EXPECT_EQ(std::memcmp(back, last, 4), 0);
    // Palette calls made outside OpenDC leave no context state behind.
    EXPECT_EQ(img.BakDib, nullptr);
}

TEST(ZImage, GetPaletteWithoutBitmapReportsAndLeavesBuffer) {
    testing_support::ScriptedDialogs dialogs;
    // One scripted Ok answers the single information box GetPalette shows.
    dialogs.answer(platform::Answer::Ok);
    ZImage img;
    img.Create(window(), 2, 2, 8);
    img.FreeDib();  // Palsize stays 256, the bitmap is gone
    std::uint8_t entry[4] = {5, 5, 5, 5};
    img.GetPalette(0, 1, entry);
    // The buffer keeps its 5s: with Dib gone GetPalette reports through a dialog and copies
    // nothing.
    EXPECT_EQ(entry[0], 5);
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].caption, "GetPalette");
    EXPECT_EQ(dialogs.prompts[0].icon, platform::Icon::Information);
    // The report box has no owner window, even though Create set Wnd.
    EXPECT_EQ(dialogs.prompts[0].owner, nullptr);
}

TEST(ZImage, CopyIsExactAndIndependent) {
    ZImage source;
    makeSample(source);
    // Three distinct frames and a non-zero Anime.value let the copy's table and value be told
    // apart from defaults.
    source.AllocAnime(3);
    const AnimeFrame frames[3] = {frame(10), frame(50), frame(90)};
    source.SetAnime(0, 3, frames);
    source.Anime.value = 7;

    ZImage copy;
    ASSERT_EQ(copy.Copy(source), &copy);
    EXPECT_EQ(copy.Wnd, source.Wnd);
    EXPECT_EQ(copy.Width, 5);
    EXPECT_EQ(copy.Height, 3);
    EXPECT_EQ(copy.Depth, 8);
    EXPECT_EQ(copy.Palsize, 256);
    // The header is compared byte for byte, so every field, the negated height and biSizeImage
    // included, must match.
    EXPECT_EQ(std::memcmp(&copy.Header, &source.Header, sizeof(BitmapInfoHeader)), 0);
    EXPECT_EQ(palette(copy), palette(source));
    // Different pointers with equal contents: the copy gets its own pixel store.
    EXPECT_NE(copy.Bits, source.Bits);
    EXPECT_EQ(std::memcmp(copy.Bits, source.Bits, 15), 0);
    EXPECT_EQ(copy.Anime.value, 7);
    ASSERT_EQ(copy.Anime.frames, 3);
    EXPECT_NE(copy.Anime.table, source.Anime.table);
    // The table pointer differs yet the contents equal the frames set, so the frame table is
    // duplicated too.
    EXPECT_EQ(std::memcmp(copy.Anime.table, frames, sizeof frames), 0);
    // Copy carries no open context across: BakDib stays null.
    EXPECT_EQ(copy.BakDib, nullptr);

    // Without frames: no table, the value still travels.
    ZImage plain;
    makeSample(plain);
    plain.Anime.value = 9;
    // Copying a source without frames drops the three-frame table copied earlier, while
    // Anime.value still follows the source.
    copy.Copy(plain);
    EXPECT_EQ(copy.Anime.frames, 0);
    EXPECT_EQ(copy.Anime.table, nullptr);
    EXPECT_EQ(copy.Anime.value, 9);
}

TEST(ZImage, CopyReusesAStoreOfTheSameSize) {
    ZImage source;
    makeSample(source);
    ZImage target;
    ASSERT_NE(target.Create(window(), 5, 3, 8), nullptr);
    // Filling with 0xEE ensures the equal bytes afterwards come from the copy, not from Create's
    // zeroing.
    std::memset(target.Bits, 0xEE, 15);
    std::uint8_t* before = target.Bits;
    target.Copy(source);
    // Same width, height and depth: the existing store is reused, so its address stays the same.
    EXPECT_EQ(target.Bits, before);
    EXPECT_EQ(std::memcmp(target.Bits, source.Bits, 15), 0);
    EXPECT_EQ(palette(target), palette(source));

    // Another size gets a store of its own.
    ZImage other;
    other.Create(window(), 3, 5, 8);
    other.Bits[14] = 42;
    // The header follows the new sides, and the last pixel of the 3 x 5 source arrives.
    target.Copy(other);
    EXPECT_EQ(target.Width, 3);
    EXPECT_EQ(target.Height, 5);
    EXPECT_EQ(target.Header.biHeight, -5);
    EXPECT_EQ(target.Bits[14], 42);
}

TEST(ZImage, CopyOntoItselfAndFromEmpty) {
    ZImage img;
    makeSample(img);
    std::uint8_t* bits = img.Bits;
    const auto pal = palette(img);
    // Copying onto itself must keep the store and its contents: the pointer, the last pixel and
    // the palette all survive.
    img.Copy(img);
    EXPECT_EQ(img.Bits, bits);
    EXPECT_EQ(img.Bits[14], static_cast<std::uint8_t>(14 * 17 + 3));
    EXPECT_EQ(palette(img), pal);

    ZImage empty;
    // Copying from a default-constructed image empties the target rather than failing, and still
    // returns the target.
    EXPECT_EQ(img.Copy(empty), &img);
    EXPECT_EQ(img.Dib, nullptr);
    EXPECT_EQ(img.Bits, nullptr);
    EXPECT_EQ(img.Width, 0);
}

TEST(ZImage, AnimeTable) {
    ZImage img;
    const AnimeFrame f = frame(1);
    AnimeFrame out = frame(200);
    // No frames: nothing is copied and nothing is checked.
    struct Range {
        int idx, num;
    };
    // With no frames, even ranges that would trip the index preconditions, such as a negative
    // start or INT_MAX, return 0 instead of asserting.
    for (const Range& r : {Range{0, 1}, Range{5, -3}, Range{-1, 1}, Range{INT_MAX, INT_MAX}}) {
        EXPECT_EQ(img.SetAnime(r.idx, r.num, &f), 0);
        EXPECT_EQ(img.GetAnime(r.idx, r.num, &out), 0);
    }
    // out still holds frame(200)'s first byte, so GetAnime wrote nothing.
    EXPECT_EQ(out.bytes[0], 200);

    img.Anime.value = 4;
    ASSERT_TRUE(img.AllocAnime(3));
    // AllocAnime resets Anime.value to 0, unlike ResizeAnime below, which keeps it.
    EXPECT_EQ(img.Anime.value, 0);
    const AnimeFrame three[3] = {frame(10), frame(20), frame(30)};
    // Set and Get return the number of frames moved; frame 2 of three is frame(30), whose first
    // byte is 30.
    EXPECT_EQ(img.SetAnime(0, 3, three), 3);
    EXPECT_EQ(img.GetAnime(2, 1, &out), 1);
    EXPECT_EQ(out.bytes[0], 30);

    img.Anime.value = 6;
    // Growing keeps the existing frames at the front and shrinking keeps the first ones; only the
    // kept frames are checked.
    img.ResizeAnime(5);
    ASSERT_EQ(img.Anime.frames, 5);
    EXPECT_EQ(std::memcmp(img.Anime.table, three, sizeof three), 0);
    EXPECT_EQ(img.Anime.value, 6);
    img.ResizeAnime(2);
    ASSERT_EQ(img.Anime.frames, 2);
    EXPECT_EQ(std::memcmp(img.Anime.table, three, 2 * sizeof(AnimeFrame)), 0);
    for (int n : {0, -1}) {
        img.AllocAnime(3);
        // A count of 0 or below frees the table rather than keeping an empty one.
        img.ResizeAnime(n);
        EXPECT_EQ(img.Anime.frames, 0);
        EXPECT_EQ(img.Anime.table, nullptr);
    }
    // A count no table can serve promises no entries.
    EXPECT_FALSE(img.AllocAnime(ZImage::kMaxAnimeFrames + 1));
    EXPECT_EQ(img.Anime.frames, 0);
    EXPECT_EQ(img.Anime.table, nullptr);
    img.AllocAnime(3);
    // Resizing to INT_MAX fails the same way and leaves no table, not the old three frames.
    img.ResizeAnime(INT_MAX);
    EXPECT_EQ(img.Anime.frames, 0);
    EXPECT_EQ(img.Anime.table, nullptr);
}

using ZImageDeathTest = ::testing::Test;

TEST_F(ZImageDeathTest, ContextPreconditions) {
    ZImage empty;
    // Each precondition aborts with its own text: OpenDC needs a bitmap, CloseDC a non-null
    // context, Create a non-null owner window.
    EXPECT_DEATH(empty.OpenDC(), assertion("Dib != NULL"));
    EXPECT_DEATH(empty.CloseDC(nullptr), assertion("hdc != NULL"));
    EXPECT_DEATH(empty.Create(nullptr, 4, 4, 8), assertion("Wnd != NULL"));
    ZImage img;
    img.Create(window(), 4, 4, 8);
    // Opening twice without CloseDC trips BakDib == NULL, since the first OpenDC set BakDib.
    EXPECT_DEATH(
        {
            img.OpenDC();
            img.OpenDC();
        },
        assertion("BakDib == NULL"));
}

TEST_F(ZImageDeathTest, IndexPreconditions) {
    ZImage img;
    img.Create(window(), 4, 4, 8);
    img.AllocAnime(3);
    // 2048 bytes hold 512 entries and 8 frames exceed the table of 3, so the finite ranges die on
    // the assertion, not on the buffer.
    std::vector<std::uint8_t> buf(2048);
    std::vector<AnimeFrame> frames(8);
    struct Case {
        int idx, num;
        const char* text;
    };
    // 0 + 257 - 1 and 255 + 2 - 1 both end at 256, one past the last entry; for 2 and INT_MAX the
    // end is INT_MAX + 1, beyond int, yet the end check is still the message expected.
    const Case paletteCases[] = {
        {256, 1, "idx < Palsize"},           {-1, 1, "idx >= 0"},
        {0, 257, "idx+num-1 < Palsize"},     {255, 2, "idx+num-1 < Palsize"},
        {2, INT_MAX, "idx+num-1 < Palsize"},
    };
    for (const Case& c : paletteCases) {
        SCOPED_TRACE(std::to_string(c.idx) + "," + std::to_string(c.num));
        EXPECT_DEATH(img.SetPalette(c.idx, c.num, buf.data()), assertion(c.text));
        EXPECT_DEATH(img.GetPalette(c.idx, c.num, buf.data()), assertion(c.text));
    }
    // The same checks against the three-frame table from AllocAnime(3): index 3 is one past the
    // end, and 2 + 2 - 1 = 3 is too.
    const Case animeCases[] = {
        {3, 1, "idx < Anime.frames"},
        {-1, 1, "idx >= 0"},
        {0, 4, "idx+num-1 < Anime.frames"},
        {2, 2, "idx+num-1 < Anime.frames"},
        {2, INT_MAX, "idx+num-1 < Anime.frames"},
    };
    for (const Case& c : animeCases) {
        SCOPED_TRACE(std::to_string(c.idx) + "," + std::to_string(c.num));
        EXPECT_DEATH(img.SetAnime(c.idx, c.num, frames.data()), assertion(c.text));
        EXPECT_DEATH(img.GetAnime(c.idx, c.num, frames.data()), assertion(c.text));
    }
}
