// SPDX-License-Identifier: GPL-3.0-or-later
// Palette operations on a document: sort, move, swap, remove unused (each with the picture kept or
// the indices kept), merge duplicates, reduce and ramps — the entries and pixels they leave, their
// one history step, and the trial a dialog shows before it is confirmed.
#include "document/paletteops.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/zdocument.h"

using document::PaletteMode;
using document::SortKey;

namespace {

int g_tag = 0;
WindowHandle window() { return &g_tag; }

using Entry = std::array<std::uint8_t, 4>;  // blue, green, red, 255 - alpha

Entry bgr(int r, int g, int b, int clear = 0) {
    return {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r), std::uint8_t(clear)};
}

// Row 0 of the palette: white, black, red (partly transparent), grey; row 1 (16 .. 19): blue,
// yellow, red, green. Entry i elsewhere: blue i, green 255 - i, red 3i. The 4 x 3 image uses
// 0 .. 3 twice over two rows and 16 .. 19 once.
std::vector<Entry> fixturePalette() {
    std::vector<Entry> p(256);
    for (int i = 0; i < 256; ++i) p[std::size_t(i)] = bgr((3 * i) & 255, 255 - i, i);
    p[0] = bgr(255, 255, 255);
    p[1] = bgr(0, 0, 0);
    p[2] = bgr(255, 0, 0, 100);
    p[3] = bgr(128, 128, 128);
    p[16] = bgr(0, 0, 255);
    p[17] = bgr(255, 255, 0);
    p[18] = bgr(255, 0, 0);
    p[19] = bgr(0, 255, 0);
    return p;
}
const std::vector<std::uint8_t> kFixturePixels = {0, 1, 2, 3, 2, 2, 1, 0, 16, 17, 18, 19};

std::unique_ptr<ZDocument> open(const std::vector<Entry>& palette, int w, int h,
                                const std::vector<std::uint8_t>& pixels) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(window(), w, h, 8)) return nullptr;
    for (int i = 0; i < 256; ++i) img->SetPalette(i, 1, palette[std::size_t(i)].data());
    std::memcpy(img->Bits, pixels.data(), pixels.size());
    EditOptions options;
    options.UNDO = 8;
    return std::make_unique<ZDocument>(nullptr, nullptr, std::move(img), &options, "ops.bmp", window());
}

std::unique_ptr<ZDocument> openFixture() { return open(fixturePalette(), 4, 3, kFixturePixels); }

std::vector<Entry> paletteOf(const ZDocument& doc) {
    std::vector<Entry> p(256);
    for (int i = 0; i < 256; ++i) doc.CurrentImage()->GetPalette(i, 1, p[std::size_t(i)].data());
    return p;
}

std::vector<std::uint8_t> pixelsOf(const ZDocument& doc) {
    const ZImage& img = *doc.CurrentImage();
    return {img.Bits, img.Bits + std::size_t(img.Width) * std::size_t(img.Height)};
}

// Each pixel's entry, all four bytes.
std::vector<Entry> lookOf(const ZDocument& doc) {
    const auto p = paletteOf(doc);
    std::vector<Entry> look;
    for (const std::uint8_t v : pixelsOf(doc)) look.push_back(p[v]);
    return look;
}

// The fixture's palette renumbered: position -> old index, the rest as they were.
std::vector<Entry> permuted(const std::vector<std::pair<int, int>>& moved) {
    const auto p = fixturePalette();
    auto out = p;
    for (const auto& [to, from] : moved) out[std::size_t(to)] = p[std::size_t(from)];
    return out;
}

struct Listen : ZDocument::Listener {
    int palette = 0, image = 0, steps = 0;
    void PaletteChanged() override { ++palette; }
    void ImageChanged(const CellRect*) override { ++image; }
    void HistoryChanged(ZDocument::HistoryEvent e, std::int32_t) override {
        if (e == ZDocument::HistoryEvent::Step) ++steps;
    }
};

const PaletteBlock kRow0{0, 0, 3, 0};
const PaletteBlock kRow1{0, 1, 3, 1};

}  // namespace

// Every move of entries in both modes: the same entries, the pixels renumbered (KeepPicture) or
// left (KeepIndices); one step told once, undone and redone whole.
TEST(PaletteOps, MovesOfEntries) {
    struct Case {
        const char* name;
        std::function<bool(ZDocument&, PaletteMode)> run;
        std::vector<Entry> palette;
        std::vector<std::uint8_t> keptPicture;  // the pixels with KeepPicture
    };
    std::vector<std::pair<int, int>> unusedLast;  // 0 .. 3, 16 .. 19, then 4 .. 15, 20 .. 255
    {
        std::vector<int> from = {0, 1, 2, 3, 16, 17, 18, 19};
        for (int i = 4; i < 256; ++i)
            if (i < 16 || i > 19) from.push_back(i);
        for (int i = 0; i < 256; ++i) unusedLast.push_back({i, from[std::size_t(i)]});
    }
    const Case cases[] = {
        {"lightness",
         [](ZDocument& d, PaletteMode m) { return d.SortPalette(&kRow0, SortKey::Lightness, false, m); },
         permuted({{0, 1}, {1, 3}, {2, 2}, {3, 0}}),
         {3, 0, 2, 1, 2, 2, 0, 3, 16, 17, 18, 19}},
        {"lightness reversed",
         [](ZDocument& d, PaletteMode m) { return d.SortPalette(&kRow0, SortKey::Lightness, true, m); },
         permuted({{0, 0}, {1, 2}, {2, 3}, {3, 1}}),
         {0, 3, 1, 2, 1, 1, 3, 0, 16, 17, 18, 19}},
        {"use count, most used first, ties in order",
         [](ZDocument& d, PaletteMode m) { return d.SortPalette(&kRow0, SortKey::UseCount, false, m); },
         permuted({{0, 2}, {1, 0}, {2, 1}, {3, 3}}),
         {1, 2, 0, 3, 0, 0, 2, 1, 16, 17, 18, 19}},
        {"saturation, greys first in their order",
         [](ZDocument& d, PaletteMode m) { return d.SortPalette(&kRow0, SortKey::Saturation, false, m); },
         permuted({{2, 3}, {3, 2}}),
         {0, 1, 3, 2, 3, 3, 1, 0, 16, 17, 18, 19}},
        {"hue: red, yellow, green, blue",
         [](ZDocument& d, PaletteMode m) { return d.SortPalette(&kRow1, SortKey::Hue, false, m); },
         permuted({{16, 18}, {17, 17}, {18, 19}, {19, 16}}),
         {0, 1, 2, 3, 2, 2, 1, 0, 19, 17, 16, 18}},
        {"move two entries forward",
         [](ZDocument& d, PaletteMode m) {
             return d.MovePaletteEntries(PaletteBlock{0, 0, 1, 0}, 4, m);
         },
         permuted({{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 0}, {5, 1}}),
         {4, 5, 0, 1, 0, 0, 5, 4, 16, 17, 18, 19}},
        {"move two entries back",
         [](ZDocument& d, PaletteMode m) {
             return d.MovePaletteEntries(PaletteBlock{3, 0, 2, 0}, 0, m);
         },
         permuted({{0, 2}, {1, 3}, {2, 0}, {3, 1}}),
         {2, 3, 0, 1, 0, 0, 3, 2, 16, 17, 18, 19}},
        {"move past the end stops at the end",
         [](ZDocument& d, PaletteMode m) {
             return d.MovePaletteEntries(PaletteBlock{0, 0, 0, 0}, 300, m);
         },
         [] {
             std::vector<std::pair<int, int>> m;
             for (int i = 0; i < 255; ++i) m.push_back({i, i + 1});
             m.push_back({255, 0});
             return permuted(m);
         }(),
         {255, 0, 1, 2, 1, 1, 0, 255, 15, 16, 17, 18}},
        {"swap",
         [](ZDocument& d, PaletteMode m) { return d.SwapPaletteEntries(1, 18, m); },
         permuted({{1, 18}, {18, 1}}),
         {0, 18, 2, 3, 2, 2, 18, 0, 16, 17, 1, 19}},
        {"remove unused",
         [](ZDocument& d, PaletteMode m) { return d.RemoveUnusedEntries(m); },
         permuted(unusedLast),
         {0, 1, 2, 3, 2, 2, 1, 0, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        for (const PaletteMode mode : {PaletteMode::KeepPicture, PaletteMode::KeepIndices}) {
            const bool keep = mode == PaletteMode::KeepPicture;
            SCOPED_TRACE(std::string(c.name) + (keep ? ", keep the picture" : ", keep the indices"));
            auto doc = openFixture();
            Listen heard;
            doc->AddListener(&heard);
            const auto lookBefore = lookOf(*doc);
            ASSERT_TRUE(c.run(*doc, mode));
            EXPECT_EQ(paletteOf(*doc), c.palette);
            EXPECT_EQ(pixelsOf(*doc), keep ? c.keptPicture : kFixturePixels);
            if (keep) {
                EXPECT_EQ(lookOf(*doc), lookBefore);
            }
            EXPECT_EQ(doc->UndoSteps(), 1);
            EXPECT_EQ(heard.steps, 1);
            EXPECT_EQ(heard.palette, 1);
            std::string status;
            doc->Undo(status);
            EXPECT_EQ(paletteOf(*doc), fixturePalette());
            EXPECT_EQ(pixelsOf(*doc), kFixturePixels);
            doc->Redo(status);
            EXPECT_EQ(paletteOf(*doc), c.palette);
            EXPECT_EQ(pixelsOf(*doc), keep ? c.keptPicture : kFixturePixels);
            doc->RemoveListener(&heard);
        }
    }
}

// With the picture kept the current colour follows its entry; with the indices kept it stays.
TEST(PaletteOps, CurrentColourFollowsItsEntry) {
    auto doc = openFixture();
    doc->SetColourIndex(1);
    ASSERT_TRUE(doc->SwapPaletteEntries(1, 18, PaletteMode::KeepPicture));
    EXPECT_EQ(doc->ColourIndex(), 18);
    ASSERT_TRUE(doc->SwapPaletteEntries(18, 5, PaletteMode::KeepIndices));
    EXPECT_EQ(doc->ColourIndex(), 18);
}

// An operation that changes nothing takes no step.
TEST(PaletteOps, NothingToDoTakesNoStep) {
    auto doc = openFixture();
    EXPECT_FALSE(doc->SortPalette(&kRow0, SortKey::Lightness, false, PaletteMode::KeepPicture) &&
                 doc->SortPalette(&kRow0, SortKey::Lightness, false, PaletteMode::KeepPicture));
    EXPECT_EQ(doc->UndoSteps(), 1);
    EXPECT_FALSE(doc->SwapPaletteEntries(7, 7, PaletteMode::KeepPicture));
    EXPECT_FALSE(doc->MergeDuplicateEntries());
    EXPECT_FALSE(doc->ReducePalette(8));  // 8 entries are used
    EXPECT_FALSE(doc->MovePaletteEntries(PaletteBlock{4, 0, 5, 0}, 4, PaletteMode::KeepPicture));
    EXPECT_EQ(doc->UndoSteps(), 1);
}

// Equal entries (all four bytes) become the lowest; the palette stays, one step.
TEST(PaletteOps, MergeDuplicates) {
    auto p = fixturePalette();
    p[20] = p[0];                    // white, as entry 0
    p[21] = bgr(255, 255, 255, 50);  // white, but partly transparent: not the same
    p[22] = p[2];                    // red with entry 2's transparency
    p[23] = p[0];                    // white again, unused
    auto doc = open(p, 4, 1, {20, 21, 22, 0});
    ASSERT_TRUE(doc->MergeDuplicateEntries());
    EXPECT_EQ(pixelsOf(*doc), (std::vector<std::uint8_t>{0, 21, 2, 0}));
    EXPECT_EQ(paletteOf(*doc), p);
    EXPECT_EQ(doc->UndoSteps(), 1);
    std::string status;
    doc->Undo(status);
    EXPECT_EQ(pixelsOf(*doc), (std::vector<std::uint8_t>{20, 21, 22, 0}));
}

// The entries kept are those that leave the least error (pixels times squared distance); the others'
// pixels go to the nearest kept entry. Two of five: black and the near-white, which lies nearer the
// red than white does; one: the red, nearest to all.
TEST(PaletteOps, Reduce) {
    auto p = fixturePalette();
    p[0] = bgr(0, 0, 0);
    p[1] = bgr(10, 10, 10);
    p[2] = bgr(255, 255, 255);
    p[3] = bgr(245, 245, 245);
    p[4] = bgr(255, 0, 0);
    std::vector<std::uint8_t> pixels;
    for (const auto& [index, n] : {std::pair{0, 10}, {1, 1}, {2, 10}, {3, 1}, {4, 5}})
        pixels.insert(pixels.end(), std::size_t(n), std::uint8_t(index));
    struct Case {
        int colours;
        std::array<std::uint8_t, 5> to;  // what each of 0 .. 4 becomes
    };
    for (const Case& c : {Case{3, {0, 0, 2, 2, 4}}, Case{2, {0, 0, 3, 3, 3}}, Case{1, {4, 4, 4, 4, 4}}}) {
        SCOPED_TRACE(c.colours);
        auto doc = open(p, int(pixels.size()), 1, pixels);
        ASSERT_TRUE(doc->ReducePalette(c.colours));
        std::vector<std::uint8_t> expected;
        for (const std::uint8_t v : pixels) expected.push_back(c.to[v]);
        EXPECT_EQ(pixelsOf(*doc), expected);
        EXPECT_EQ(paletteOf(*doc), p);
        EXPECT_EQ(doc->UndoSteps(), 1);
        std::string status;
        doc->Undo(status);
        EXPECT_EQ(pixelsOf(*doc), pixels);
    }
}

// The choice against every choice of survivors on small random palettes: never far from the best
// (within 1.25 times its error), and exactly the best on most.
TEST(PaletteOps, ReduceIsNearTheBestChoice) {
    std::mt19937 rng(5);
    int best = 0;
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        document::BlockPalette pal{};
        document::UseCounts counts{};
        for (int i = 0; i < 9; ++i) {
            document::setEntryRgb(pal, i, rng() & 0xFFFFFF);
            counts[std::size_t(i)] = 1 + rng() % 50;
        }
        const document::PaletteChange change = document::reduceColours(pal, counts, 3);
        const double ours = document::reduceError(pal, counts, change.pixels);
        double optimum = 1e300;
        for (int a = 0; a < 9; ++a)
            for (int b = a + 1; b < 9; ++b)
                for (int c = b + 1; c < 9; ++c) {
                    document::PixelMap map = document::identityMap();
                    for (int i = 0; i < 9; ++i) {
                        int to = a;
                        double d = 1e300;
                        for (const int s : {a, b, c}) {
                            document::PixelMap one = document::identityMap();
                            one[std::size_t(i)] = std::uint8_t(s);
                            document::UseCounts single{};
                            single[std::size_t(i)] = 1;
                            const double e = document::reduceError(pal, single, one);
                            if (e < d) d = e, to = s;
                        }
                        map[std::size_t(i)] = std::uint8_t(to);
                    }
                    optimum = std::min(optimum, document::reduceError(pal, counts, map));
                }
        EXPECT_LE(ours, optimum * 1.25 + 1e-9) << "round " << round;
        if (ours <= optimum * (1 + 1e-9)) ++best;
    }
    EXPECT_GE(best, rounds * 3 / 4);
}

// On a random image with duplicate entries, every operation that keeps the picture leaves every
// pixel's entry (all four bytes) as it was.
TEST(PaletteOps, KeepThePictureOnRandomImages) {
    std::mt19937 rng(7);
    std::vector<Entry> p(256);
    for (auto& e : p)
        e = bgr(int(rng() % 256), int(rng() % 256), int(rng() % 256), rng() % 4 == 0 ? int(rng() % 256) : 0);
    for (int i = 200; i < 230; ++i) p[std::size_t(i)] = p[std::size_t(i - 100)];  // duplicates
    std::vector<std::uint8_t> pixels(64 * 48);
    for (auto& v : pixels) v = std::uint8_t(rng() % 240);  // 240 .. 255 unused
    const std::vector<std::function<bool(ZDocument&)>> ops = {
        [](ZDocument& d) {
            return d.SortPalette(nullptr, SortKey::Lightness, false, PaletteMode::KeepPicture);
        },
        [](ZDocument& d) { return d.SortPalette(nullptr, SortKey::Hue, true, PaletteMode::KeepPicture); },
        [](ZDocument& d) {
            return d.SortPalette(nullptr, SortKey::Saturation, false, PaletteMode::KeepPicture);
        },
        [](ZDocument& d) {
            return d.SortPalette(nullptr, SortKey::UseCount, true, PaletteMode::KeepPicture);
        },
        [](ZDocument& d) {
            const PaletteBlock b{3, 2, 9, 11};
            return d.SortPalette(&b, SortKey::Hue, false, PaletteMode::KeepPicture);
        },
        [](ZDocument& d) {
            return d.MovePaletteEntries(PaletteBlock{2, 3, 6, 9}, 150, PaletteMode::KeepPicture);
        },
        [](ZDocument& d) {
            return d.MovePaletteEntries(PaletteBlock{0, 15, 15, 15}, 0, PaletteMode::KeepPicture);
        },
        [](ZDocument& d) { return d.SwapPaletteEntries(3, 250, PaletteMode::KeepPicture); },
        [](ZDocument& d) { return d.MergeDuplicateEntries(); },
        [](ZDocument& d) { return d.RemoveUnusedEntries(PaletteMode::KeepPicture); },
    };
    auto doc = open(p, 64, 48, pixels);
    const auto look = lookOf(*doc);
    for (std::size_t k = 0; k < ops.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(ops[k](*doc));
        EXPECT_EQ(lookOf(*doc), look);
    }
}

// The ramp in RGB without a bend is the palette menu's gradient exactly.
TEST(PaletteOps, RgbRampIsTheGradient) {
    for (const PaletteBlock& block :
         {PaletteBlock{0, 0, 15, 0}, PaletteBlock{2, 1, 5, 4}, PaletteBlock{0, 0, 15, 15}}) {
        auto a = openFixture();
        auto b = openFixture();
        a->SetEntryColour(block.y1 * 16 + block.x1, 0x1080F0);
        b->SetEntryColour(block.y1 * 16 + block.x1, 0x1080F0);
        a->GradePalette(block);
        ASSERT_TRUE(b->RampPalette(block, document::RampSpec{}));
        EXPECT_EQ(paletteOf(*a), paletteOf(*b));
        EXPECT_EQ(b->UndoSteps(), 1);
    }
}

// Ramps in each space, bent and quantised: the ends are the block's ends, transparency stays with
// each entry.
TEST(PaletteOps, Ramps) {
    using document::rampColours;
    using document::RampSpace;
    // HSV goes the shorter way round: red to blue passes magenta.
    EXPECT_EQ(rampColours(0xFF0000, 0x0000FF, 3, {RampSpace::Hsv, 0, 8}),
              (std::vector<std::uint32_t>{0xFF0000, 0xFF00FF, 0x0000FF}));
    // OKLab: half way from black to white is L 0.5, sRGB 99.
    EXPECT_EQ(rampColours(0x000000, 0xFFFFFF, 3, {RampSpace::Oklab, 0, 8}),
              (std::vector<std::uint32_t>{0x000000, 0x636363, 0xFFFFFF}));
    // Quantised to 3 bits: 8 levels, the ends too.
    const std::vector<std::uint32_t> levels = {0, 36, 73, 109, 146, 182, 219, 255};
    for (const RampSpace space : {RampSpace::Rgb, RampSpace::Hsv, RampSpace::Oklab}) {
        const auto ramp = rampColours(0x030507, 0xFDFBF9, 16, {space, 20, 3});
        for (const std::uint32_t c : ramp)
            for (const int shift : {0, 8, 16})
                EXPECT_NE(std::find(levels.begin(), levels.end(), (c >> shift) & 0xFF), levels.end())
                    << std::hex << c;
        EXPECT_EQ(ramp.front(), 0u);
        EXPECT_EQ(ramp.back(), 0xFFFFFFu);
    }
    EXPECT_EQ(document::quantiseChannel(18, 3), 0);
    EXPECT_EQ(document::quantiseChannel(19, 3), 36);
    EXPECT_EQ(document::quantiseChannel(200, 5), 197);
    // A bend of 30 degrees from dark to light red: the darker quarter toward blue (magenta: more
    // blue than green), the lighter toward yellow (orange: more green than blue), nothing in the
    // middle or at the ends.
    for (const RampSpace space : {RampSpace::Rgb, RampSpace::Hsv, RampSpace::Oklab}) {
        SCOPED_TRACE(int(space));
        const auto flat = rampColours(0x640000, 0xFF9696, 5, {space, 0, 8});
        const auto bent = rampColours(0x640000, 0xFF9696, 5, {space, 30, 8});
        const auto g = [](std::uint32_t c) { return int(c >> 8 & 0xFF); };
        const auto b = [](std::uint32_t c) { return int(c & 0xFF); };
        EXPECT_EQ(bent[0], 0x640000u);
        EXPECT_EQ(bent[4], 0xFF9696u);
        EXPECT_GT(b(bent[1]) - g(bent[1]), b(flat[1]) - g(flat[1]));
        EXPECT_GT(g(bent[3]) - b(bent[3]), g(flat[3]) - b(flat[3]));
        EXPECT_LE(std::abs((g(bent[2]) - b(bent[2])) - (g(flat[2]) - b(flat[2]))), 1);
        // Reversed, the ramp bends the same way at the same lightness.
        const auto back = rampColours(0xFF9696, 0x640000, 5, {space, 30, 8});
        EXPECT_GT(b(back[3]) - g(back[3]), b(flat[1]) - g(flat[1]));
    }
    // In a document: each entry keeps its fourth byte.
    auto doc = openFixture();
    ASSERT_TRUE(doc->RampPalette(kRow0, {RampSpace::Oklab, 0, 4}));
    EXPECT_EQ(paletteOf(*doc)[2][3], 100);
}

// A trial shows the operation in the image and leaves no trace: no step, the same saved state,
// each trial replacing the last, and the end putting everything back.
TEST(PaletteOps, TrialLeavesNoTrace) {
    auto doc = openFixture();
    doc->SetColourIndex(1);
    ASSERT_TRUE(doc->SwapPaletteEntries(5, 6, PaletteMode::KeepIndices));
    std::string status;
    doc->Undo(status);  // a redo is there: a trial must not lose it
    doc->MarkSaved();
    const auto palette = paletteOf(*doc);
    Listen heard;
    doc->AddListener(&heard);
    doc->BeginPaletteTrial();
    ASSERT_TRUE(doc->SortPalette(&kRow0, SortKey::Lightness, false, PaletteMode::KeepPicture));
    EXPECT_EQ(pixelsOf(*doc), (std::vector<std::uint8_t>{3, 0, 2, 1, 2, 2, 0, 3, 16, 17, 18, 19}));
    EXPECT_EQ(doc->ColourIndex(), 0);
    ASSERT_TRUE(doc->SortPalette(&kRow0, SortKey::Lightness, true, PaletteMode::KeepPicture));
    EXPECT_EQ(pixelsOf(*doc), (std::vector<std::uint8_t>{0, 3, 1, 2, 1, 1, 3, 0, 16, 17, 18, 19}));
    ASSERT_TRUE(doc->ReducePalette(2));
    ASSERT_TRUE(doc->RampPalette(kRow0, document::RampSpec{}));
    EXPECT_EQ(pixelsOf(*doc), kFixturePixels);
    EXPECT_FALSE(doc->Modified());
    EXPECT_EQ(heard.steps, 0);
    doc->EndPaletteTrial();
    EXPECT_EQ(paletteOf(*doc), palette);
    EXPECT_EQ(pixelsOf(*doc), kFixturePixels);
    EXPECT_EQ(doc->ColourIndex(), 1);
    EXPECT_EQ(doc->UndoSteps(), 0);
    EXPECT_FALSE(doc->Modified());
    doc->Redo(status);
    EXPECT_EQ(doc->UndoSteps(), 1);
    doc->RemoveListener(&heard);
}
