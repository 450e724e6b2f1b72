// SPDX-License-Identifier: GPL-3.0-or-later
// A document's palette commands without any window or application object: the colour of an entry,
// gradients, copy and paste of blocks of entries and loading a palette, each with its history step.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/palettefile.h"
#include "document/zdocument.h"

namespace {

int g_tag = 0;
WindowHandle window() { return &g_tag; }

// Entry i: blue i, green (3i + 1) mod 256, red 255 - i; every entry differs from its neighbours in
// every channel. Pixel (x, y) of the image is (x + 3y) mod 251 + 1.
std::unique_ptr<ZImage> makeImage(int w, int h) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(window(), w, h, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 1] = static_cast<std::uint8_t>(3 * i + 1);
        pal[i * 4 + 2] = static_cast<std::uint8_t>(255 - i);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->Bits[y * w + x] = static_cast<std::uint8_t>((x + 3 * y) % 251 + 1);
    return img;
}

std::unique_ptr<ZDocument> open() {
    EditOptions options;
    options.UNDO = 4;
    return std::make_unique<ZDocument>(nullptr, nullptr, makeImage(64, 32), &options, "pages.bmp", window());
}

std::uint32_t rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r | g << 8 | b << 16); }
int redOf(std::uint32_t c) { return c & 0xFF; }

std::array<std::uint32_t, 256> palette(const ZDocument& doc) {
    std::array<std::uint32_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = doc.EntryColour(i);
    return p;
}

}  // namespace

// An entry's colour is red in the low byte, blue in the third; a new colour leaves the fourth byte.
TEST(PaletteCommands, EntryColourByteOrder) {
    auto doc = open();
    const std::uint8_t entry[4] = {10, 20, 30, 99};
    doc->CurrentImage()->SetPalette(77, 1, entry);
    EXPECT_EQ(doc->EntryColour(77), std::uint32_t{30 + 20 * 256 + 10 * 65536});
    doc->SetEntryColour(78, 30 + 20 * 256 + 10 * 65536);
    std::uint8_t back[4] = {1, 1, 1, 1};
    doc->CurrentImage()->GetPalette(78, 1, back);
    EXPECT_EQ(std::memcmp(back, "\x0a\x14\x1e\x00", 4), 0);
}

// A gradient runs over the block in reading order from its first entry to its last; entries outside
// stay, and it is one history step.
TEST(PaletteCommands, Gradient) {
    struct Case {
        const char* name;
        PaletteBlock block;
        std::uint32_t start, end;
        std::vector<int> reds;  // of the block's entries in reading order
    };
    std::vector<int> ramp;
    for (int k = 0; k < 256; ++k) ramp.push_back(k);
    const Case cases[] = {
        {"10 to 0 over 4", {0, 2, 3, 2}, rgb(10, 0, 0), rgb(0, 0, 0), {10, 7, 3, 0}},
        {"0 to 10 over 4", {3, 4, 6, 4}, rgb(0, 0, 0), rgb(10, 0, 0), {0, 3, 7, 10}},
        {"100 to 101 over 3", {5, 0, 7, 0}, rgb(100, 0, 0), rgb(101, 0, 0), {100, 101, 101}},
        {"2 x 2 in reading order", {6, 6, 7, 7}, rgb(0, 0, 0), rgb(30, 0, 0), {0, 10, 20, 30}},
        {"whole palette", {0, 0, 15, 15}, rgb(0, 9, 200), rgb(255, 9, 200), ramp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = open();
        doc->SetEntryColour(c.block.y0 * 16 + c.block.x0, c.start);
        doc->SetEntryColour(c.block.y1 * 16 + c.block.x1, c.end);
        const auto before = palette(*doc);
        doc->GradePalette(c.block);
        std::vector<int> got;
        std::array<bool, 256> inside{};
        for (int r = c.block.y0; r <= c.block.y1; ++r)
            for (int col = c.block.x0; col <= c.block.x1; ++col) {
                const std::uint32_t e = doc->EntryColour(r * 16 + col);
                got.push_back(redOf(e));
                EXPECT_EQ((e >> 8) & 0xFFFF, (c.start >> 8) & 0xFFFF);  // equal green and blue stay
                inside[static_cast<std::size_t>(r * 16 + col)] = true;
            }
        EXPECT_EQ(got, c.reds);
        for (int i = 0; i < 256; ++i) {
            if (!inside[static_cast<std::size_t>(i)]) {
                EXPECT_EQ(doc->EntryColour(i), before[i]) << i;
            }
        }
        // One history step: undo brings the palette back.
        std::string status;
        doc->Undo(status);
        EXPECT_EQ(palette(*doc), before);
    }
}

// A gradient over one cell changes nothing, but the step is taken.
TEST(PaletteCommands, GradientOverOneCellTakesAStep) {
    auto doc = open();
    const auto before = palette(*doc);
    doc->GradePalette(PaletteBlock{9, 9, 9, 9});
    EXPECT_EQ(palette(*doc), before);
    std::string status;
    doc->Undo(status);
    EXPECT_EQ(status, "アンドゥ");
}

// A copy keeps the colours it took; a paste is cut off at the grid's right and bottom edges, never
// wraps, gives the copied block also over its own source, and is one history step.
TEST(PaletteCommands, CopyAndPaste) {
    auto doc = open();
    const auto original = palette(*doc);

    doc->CopyPalette(PaletteBlock{0, 0, 3, 0});
    EXPECT_TRUE(doc->PaletteClipValid());
    EXPECT_EQ(palette(*doc), original);

    // The copied entries change before the paste: the clipboard keeps the colours of the copy.
    doc->SetEntryColour(0, rgb(1, 2, 3));
    doc->SetEntryColour(1, rgb(4, 5, 6));
    const auto beforePaste = palette(*doc);

    // Cut off at column 15: entries 94, 95 get the colours of 0 and 1; row 6 stays.
    ASSERT_TRUE(doc->PastePalette(14, 5));
    auto expected = beforePaste;
    expected[94] = original[0];
    expected[95] = original[1];
    EXPECT_EQ(palette(*doc), expected);

    // Undo and redo of the paste.
    std::string status;
    doc->Undo(status);
    EXPECT_EQ(status, "アンドゥ");
    EXPECT_EQ(palette(*doc), beforePaste);
    doc->Redo(status);
    EXPECT_EQ(status, "リドゥ");
    EXPECT_EQ(palette(*doc), expected);

    // Cut off at row 15: a 2 x 2 block at (3, 15) writes row 15 only and never wraps.
    doc->CopyPalette(PaletteBlock{5, 7, 6, 8});
    const auto beforeBottom = palette(*doc);
    ASSERT_TRUE(doc->PastePalette(3, 15));
    expected = beforeBottom;
    expected[243] = beforeBottom[7 * 16 + 5];
    expected[244] = beforeBottom[7 * 16 + 6];
    EXPECT_EQ(palette(*doc), expected);

    // A paste over its own source gives the copied block.
    doc->CopyPalette(PaletteBlock{0, 4, 3, 4});
    const auto beforeOverlap = palette(*doc);
    ASSERT_TRUE(doc->PastePalette(1, 4));
    expected = beforeOverlap;
    for (int k = 0; k < 4; ++k) expected[65 + k] = beforeOverlap[64 + k];
    EXPECT_EQ(palette(*doc), expected);
}

// A loaded palette is one history step: undo gives back the palette it replaced, redo the loaded one.
// A file of fewer colours sets the first entries only.
TEST(PaletteCommands, LoadPalette) {
    auto doc = open();
    const auto original = palette(*doc);
    const document::Palette saved = doc->PaletteOf();
    for (int i = 0; i < 256; ++i) doc->SetEntryColour(i, rgb(1, 2, 3));
    doc->LoadPalette(saved);
    EXPECT_EQ(palette(*doc), original);
    std::string status;
    doc->Undo(status);
    EXPECT_EQ(palette(*doc)[7], rgb(1, 2, 3));
    doc->Redo(status);
    EXPECT_EQ(palette(*doc), original);

    const auto read =
        document::readPaletteBytes("short.pal", "JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 0 255\r\n");
    ASSERT_TRUE(read.palette) << read.why;
    doc->LoadPalette(*read.palette);
    EXPECT_EQ(palette(*doc)[0], rgb(255, 0, 0));
    EXPECT_EQ(palette(*doc)[1], rgb(0, 0, 255));
    EXPECT_EQ(palette(*doc)[2], original[2]);
}

// Opacity lives in an entry's fourth byte (255 - alpha); each change of it is one step, and a new
// colour keeps it.
TEST(PaletteCommands, EntryOpacity) {
    auto doc = open();
    std::string status;
    EXPECT_EQ(doc->EntryAlpha(7), 255);
    const std::int32_t steps = doc->UndoSteps();
    ASSERT_TRUE(doc->SetEntryAlpha(7, 64));
    EXPECT_EQ(doc->UndoSteps(), steps + 1);
    std::uint8_t entry[4];
    doc->CurrentImage()->GetPalette(7, 1, entry);
    EXPECT_EQ(entry[3], 191);
    EXPECT_FALSE(doc->SetEntryAlpha(7, 64));  // no change, no step
    EXPECT_FALSE(doc->SetEntryAlpha(256, 0));
    EXPECT_FALSE(doc->SetEntryAlpha(8, 400));  // limited to 255: entry 8 is opaque already
    EXPECT_EQ(doc->UndoSteps(), steps + 1);
    ASSERT_TRUE(doc->SetEntryAlpha(8, -5));
    EXPECT_EQ(doc->EntryAlpha(8), 0);
    doc->SetEntryColour(7, 0x00332211);
    EXPECT_EQ(doc->EntryAlpha(7), 64);
    EXPECT_EQ(doc->EntryColour(7), 0x00332211u);
    doc->Undo(status);
    EXPECT_EQ(doc->EntryAlpha(8), 255);
    EXPECT_EQ(doc->EntryAlpha(7), 64);
    doc->Undo(status);
    EXPECT_EQ(doc->EntryAlpha(7), 255);
}

// One click makes an entry the fully transparent one: any other fully transparent entry becomes
// opaque, partly transparent ones stay.
TEST(PaletteCommands, MakeTransparentEntry) {
    auto doc = open();
    std::string status;
    ASSERT_TRUE(doc->SetEntryAlpha(3, 0));
    ASSERT_TRUE(doc->SetEntryAlpha(4, 100));
    const std::int32_t steps = doc->UndoSteps();
    ASSERT_TRUE(doc->MakeTransparentEntry(9));
    EXPECT_EQ(doc->UndoSteps(), steps + 1);
    EXPECT_EQ(doc->EntryAlpha(9), 0);
    EXPECT_EQ(doc->EntryAlpha(3), 255);
    EXPECT_EQ(doc->EntryAlpha(4), 100);
    EXPECT_FALSE(doc->MakeTransparentEntry(9));
    EXPECT_FALSE(doc->MakeTransparentEntry(-1));
    doc->Undo(status);
    EXPECT_EQ(doc->EntryAlpha(9), 255);
    EXPECT_EQ(doc->EntryAlpha(3), 0);
}
